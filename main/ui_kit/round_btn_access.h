#pragma once

// Screen readers see every RoundBtn as a button with its text as name, its
// tooltip as description, greyed while disabled, pressable by their "press"
// action. Installs the interface factory once; later calls do nothing.
void install_round_btn_access();
