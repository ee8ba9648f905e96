/*
 * Holds one odds request entry per link, built empty on first use and shared by reference with all
 * callers.
 */
#include "import/LinkRequestHooks.h"

TSokuhoOddsRequest& JVSokuhoOddsRequest() {
    static TSokuhoOddsRequest request;
    return request;
}

TSokuhoOddsRequest& NVSokuhoOddsRequest() {
    static TSokuhoOddsRequest request;
    return request;
}

// Resetting drops the lambdas that hold the raw window pointer; an entry since refilled by another
// window stays.
void ReleaseSokuhoOdds(TSokuhoOddsRequest& request, const void* window) {
    if (request.Owner == window) request = TSokuhoOddsRequest{};
}
