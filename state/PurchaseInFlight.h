#pragma once
// A request whose answer pays coins, kept in a record of its own from the tap until the host
// answers: the coin pack being bought, the free-coin offer being done, the rating for coins asked
// on the win overlay, or the help asked of a network that still pays. The record lives in the
// settings store, apart from the host bridge's shared request record, so that it survives the
// dialog that asked, a newer request replacing the shared record, and the process itself. Its
// answer settles it once: the first success pays, a failure clears it, and a second answer finds
// nothing. Main thread only.

struct PurchaseInFlight {
    enum class Kind { Pack, Offer, Rating, Help };
    static constexpr Kind kKinds[] = {Kind::Pack, Kind::Offer, Kind::Rating, Kind::Help};

    int item = 0;    // the product: the pack's or the offer's item code; 0 when none is in flight
    int amount = 0;  // the coins a success pays, fixed when the player tapped
    int origin = 0;  // the tag of the layer that asked

    bool inFlight() const { return item != 0; }

    static PurchaseInFlight load(Kind kind);
    // Records the request and flushes, before it goes to the host. One of the same kind still
    // unanswered is replaced (logged): the host runs one request of a kind at a time. An empty
    // record (item 0) leaves nothing of the kind in flight: a request that pays nothing.
    static void begin(Kind kind, const PurchaseInFlight& record);
    // Writes the record in flight again as it is now (its origin changed); the caller flushes.
    static void keep(Kind kind, const PurchaseInFlight& record);
    // The record, cleared in the store; the caller's next flush (the ledger's credit, or its own)
    // stores the clearing together with what the answer changed.
    static PurchaseInFlight take(Kind kind);
};
