// SPDX-License-Identifier: GPL-3.0-or-later
// The empty program of a layer check: all it needs is that the layer's archive links on its own.
int main() {
    return 0;
}
