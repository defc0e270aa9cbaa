// Belongs to no layer.
