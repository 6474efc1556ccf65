// The Windows entry point: hands the command-line tail to the launch driver.
#include <windows.h>

#include "launcher/driver.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    return launcher::WinMain(instance, previousInstance, commandLine, showCommand);
}
