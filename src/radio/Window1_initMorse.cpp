/*
 * Hands the window's Morse set-up step straight to the Morse module.
 */
#include "radio/Morse.h"
#include "ui/mainwindow/Window1.h"

void Window1::initMorse() { Morse::Init(); }
