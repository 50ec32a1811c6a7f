/*
 * Keeps one settings record for each kind of request, as three integers under the keys that
 * keysFor() picks. begin() and take() read through load(), which gives an empty record when the
 * stored one has no coins to pay, so a caller need only ask inFlight(). Only begin() flushes;
 * after keep() or take() the change waits for the caller's flush.
 */
#include "state/PurchaseInFlight.h"

#include "engine/base/Log.h"
#include "engine/io/SettingsStore.h"
#include "state/SettingsKeys.h"

namespace {
struct RecordKeys {
    const char* item;
    const char* amount;
    const char* origin;
};

RecordKeys keysFor(PurchaseInFlight::Kind kind) {
    switch (kind) {
        case PurchaseInFlight::Kind::Pack:
            return {keys::PURCHASE_IN_FLIGHT_ITEM, keys::PURCHASE_IN_FLIGHT_AMOUNT,
                    keys::PURCHASE_IN_FLIGHT_ORIGIN};
        case PurchaseInFlight::Kind::Offer:
            return {keys::OFFER_IN_FLIGHT_ITEM, keys::OFFER_IN_FLIGHT_AMOUNT,
                    keys::OFFER_IN_FLIGHT_ORIGIN};
        case PurchaseInFlight::Kind::Rating:
            return {keys::RATING_IN_FLIGHT_ITEM, keys::RATING_IN_FLIGHT_AMOUNT,
                    keys::RATING_IN_FLIGHT_ORIGIN};
        // Help leaves the switch for the return below, which also gives every path a result. A new
        // kind without a case of its own would share the help record's keys.
        case PurchaseInFlight::Kind::Help:
            break;
    }
    return {keys::HELP_IN_FLIGHT_ITEM, keys::HELP_IN_FLIGHT_AMOUNT, keys::HELP_IN_FLIGHT_ORIGIN};
}

// The three keys are written together, zeros included, so an item is never paired with the amount
// or origin of an earlier request.
void write(PurchaseInFlight::Kind kind, const PurchaseInFlight& record) {
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    const RecordKeys k = keysFor(kind);
    store.setIntegerForKey(k.item, record.item);
    store.setIntegerForKey(k.amount, record.amount);
    store.setIntegerForKey(k.origin, record.origin);
}
}  // namespace

PurchaseInFlight PurchaseInFlight::load(Kind kind) {
    engine::SettingsStore& store = engine::SettingsStore::getInstance();
    const RecordKeys k = keysFor(kind);
    PurchaseInFlight record{store.getIntegerForKey(k.item, 0), store.getIntegerForKey(k.amount, 0),
                            store.getIntegerForKey(k.origin, 0)};
    // A damaged record pays nothing: an item without coins is no purchase in flight.
    if (record.item != 0 && record.amount <= 0) {
        engine::log("%s %d has no coins to pay (%d); it is dropped", k.item, record.item,
                    record.amount);
        // The damaged record is still in the store; the next write for this kind replaces it.
        return {};
    }
    return record;
}

void PurchaseInFlight::begin(Kind kind, const PurchaseInFlight& record) {
    const PurchaseInFlight previous = load(kind);
    if (previous.inFlight())
        engine::log("%s %d was not answered; %d replaces it", keysFor(kind).item, previous.item,
                    record.item);
    write(kind, record);
    engine::SettingsStore::getInstance().flush();
}

void PurchaseInFlight::keep(Kind kind, const PurchaseInFlight& record) {
    write(kind, record);
}

PurchaseInFlight PurchaseInFlight::take(Kind kind) {
    const PurchaseInFlight record = load(kind);
    // The item is also read directly because load() hides a damaged record: a stored item 7 with
    // amount 0 comes back empty but must still be cleared. With item 0 stored, nothing is written.
    if (record.inFlight() ||
        engine::SettingsStore::getInstance().getIntegerForKey(keysFor(kind).item, 0) != 0)
        write(kind, {});
    return record;
}
