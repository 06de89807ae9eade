// Exit statuses come back whole from the Windows command interpreter.
#pragma once
#include "../../posix_compat.h"
