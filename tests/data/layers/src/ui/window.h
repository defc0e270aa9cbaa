#pragma once

// A window may use the kit below it.
#include "ui/kit/button.h"
