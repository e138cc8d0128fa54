#include <cstdio>

// Placeholder until the command-line tool lands.
int main() {
    std::puts("Vellicor 1.2");
    return 0;
}
