/*
 * Sends every platform wait through one stored function: when a test has set one, Pausa hands it
 * the duration instead of sleeping.
 */
#include "platform/Pausa.h"

#include <thread>

namespace sorvi {

namespace {

std::function<void(std::chrono::milliseconds)>& PausaProva() {
    static std::function<void(std::chrono::milliseconds)> p;
    return p;
}

}  // namespace

void Pausa(std::chrono::milliseconds ms) {
    if (PausaProva())
        PausaProva()(ms);
    else
        std::this_thread::sleep_for(ms);
}

void test::ImpostaPausa(std::function<void(std::chrono::milliseconds)> pausa) { PausaProva() = std::move(pausa); }

}  // namespace sorvi
