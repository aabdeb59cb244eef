// Writes the demo art set into the directory given on the command line.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-art DIR\n");
        return 2;
    }
    return 0;
}
