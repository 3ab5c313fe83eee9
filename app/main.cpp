#include "app/startup.h"

int main(int argc, char** argv) {
    return runUpdater(argc, argv);
}
