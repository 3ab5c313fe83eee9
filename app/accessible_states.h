// SPDX-License-Identifier: MIT
#pragma once

// Qt Quick tells assistive technology that a control is greyed out only through its look: a
// screen reader would offer a disabled button as one that can be pressed. This gives every
// accessible item of the window the disabled state while it is not enabled, and tells when that
// changes. Installed once, before the window is loaded.
void exposeDisabledStates();
