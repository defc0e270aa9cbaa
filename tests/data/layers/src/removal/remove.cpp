#include "journal/entry.h"
