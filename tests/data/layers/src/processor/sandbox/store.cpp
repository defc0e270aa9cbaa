#include "qbxml/document.h"
