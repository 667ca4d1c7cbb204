// The whole syntax tree.
#pragma once

#include "syntax/nodes_item.h"
