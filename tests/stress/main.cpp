// stress_round kill SEED
// stress_round disk recording|saving|saving_elsewhere|exporting
// stress_round random SECONDS [SEED]
// stress_round hostile titles|server

#include "stress/Session.h"
#include "support/PrivateHome.h"

#include <cstdio>

using namespace marrowfen::test;

int main(int argc, char** argv)
{
    // The exit status is 2 for missing arguments, 1 for a round that throws and 0 otherwise.
    if (argc < 3)
        return 2;
    const std::string kind = argv[1];
    // Stands outside the try block, so the folder is still there while the error is reported.
    // Numbers are parsed inside it, so a malformed one ends with status 1.
    const PrivateHome home;
    try {
        if (kind == "kill")
            KillAtRandom(std::stoul(argv[2]));
        else if (kind == "hostile")
            OpenHostileInputs(argv[2]);
        else if (kind == "random")
            ActAtRandom(std::stoi(argv[2]), argc > 3 ? std::stoul(argv[3]) : 1);
        else
            FillDiskWhile(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s %s: %s\n", argv[1], argv[2], error.what());
        return 1;
    }
}
