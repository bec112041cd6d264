// Extra controls of the display-less implementation of os.h (os_headless.cpp).
#pragma once

namespace os {

// Called inside swapBuffers, with the frame complete in the back buffer.
void setHeadlessSwapHook(void (*hook)());

}  // namespace os
