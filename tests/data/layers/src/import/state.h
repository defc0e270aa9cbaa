#pragma once

// Includes downwards and generated headers are fine.
#include "qbxml/document.h"
#include "ui_window.h"
