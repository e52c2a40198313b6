#pragma once
// The program's pictures, loaded from the compiled-in resources on first use and kept for
// the run. A missing resource gives a null image; the canvas showing it stays empty.
#include <QImage>

QImage icon48();      // 48 x 48 program icon, with icon48mask as its transparency
QImage icon48mask();  // black = opaque, white = transparent
QImage WizardPic1();  // tall picture of the calibration wizards' first and last page
QImage Wiz();         // small picture at the top right of the other wizard pages
QImage clock48();     // the clock window's picture
