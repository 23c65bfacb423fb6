// Placeholder entry point until the command line lands.
#include <cstdio>

int main() {
    std::puts("tarnwick 0.3.4");
    return 0;
}
