// The keyboard exploration: the user presses keys freely until Esc.
#pragma once

void KeyboardExploration();
