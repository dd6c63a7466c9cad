// SPDX-License-Identifier: MIT
// Runs a typed command of the library on a recorder: the same
// IZEBCommandGetStreamCfg class a device's own code uses, started here and
// finished by the client's worker with the device's answer.
//
//   run_command URL TOKEN_FILE [CHANNEL]
#include <zebconfig/ZEBClient.h>
#include <zebconfig/ZEBCommands.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL TOKEN_FILE [CHANNEL]\n", argv[0]);
        return 2;
    }
    ZEBClientOptions options;
    ZEBClientOptions_Init(&options);
    options.url = argv[1];
    options.token_file = argv[2];
    ZEBClientError error{};
    zebclient::Client client(options, &error);
    if (!client) {
        std::fprintf(stderr, "%s\n", error.message);
        return 2;
    }
    auto* command = new IZEBCommandGetStreamCfg(5000);  // 5 s time-out
    command->GetParamI() = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0u;
    if (client.Start(command, 1) != 0 || command->Wait(10000) != 0) {
        std::fprintf(stderr, "the command did not finish\n");
        command->Release();
        return 2;
    }
    const int result = command->GetError();
    if (result == 0)
        std::printf("channel %u: stream configuration read\n", command->GetParamI());
    else
        std::printf("the device answered error %d\n", result);
    command->Release();
    return result == 0 ? 0 : 1;
}
