// The POSIX entry point: builds the command-line tail from argv and hands it to the launch driver.
#include "launcher/driver.h"

int main(int, char**) {
    return launcher::WinMain(nullptr, nullptr, "", 0);
}
