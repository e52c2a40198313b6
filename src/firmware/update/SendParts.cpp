/*
 * Keeps one shared loader table, built on first use; Restore assigns into it, so references
 * already taken from Current see the real loaders again.
 */
#include "firmware/update/SendParts.h"

#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"

namespace SendParts {

namespace {
Loaders Real() { return {[] { return MCULoader::Load(); }, [] { return FPFLoader::Load(); }, [] { return DSPLoader::Load2(); }}; }
}  // namespace

Loaders& Current() {
    static Loaders loaders = Real();
    return loaders;
}

void Restore() { Current() = Real(); }

}  // namespace SendParts
