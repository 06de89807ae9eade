// SPDX-License-Identifier: GPL-3.0-or-later
// Exit statuses come back whole from the Windows command interpreter.
#pragma once
#include "../../posix_compat.h"
