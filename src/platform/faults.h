// Fault injection: makes chosen platform operations fail, so that every failure path of the program
// (and every fatal report it can make) can be produced by a test. Unit tests call setFault; tests of
// the real binary name the operations in the environment variable VIREOLUX_FAULT, comma-separated,
// for example VIREOLUX_FAULT=createWindow,choosePixelFormat. Nothing is injected by default.
#pragma once

namespace os {

enum class Op {
  RegisterClass,
  ChangeDisplaySettings,
  CreateWindow,
  ChoosePixelFormat,
  CreateContext,
  DialogCreate,
  AudioDevice,
  AudioChannel,
  FramebufferObjects,  // the GL driver offers none: full screen falls back to a display-mode switch
  Count
};

const char* opName(Op op);
void setFault(Op op, bool fail);
void clearFaults();
// True when `op` is to fail. The first call reads VIREOLUX_FAULT.
bool shouldFail(Op op);

}  // namespace os
