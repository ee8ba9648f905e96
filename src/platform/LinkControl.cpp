/*
 * Maps numeric dispatch ids to the virtual getters and the one setter of a control, and creates
 * controls through a replaceable process-wide factory. An id outside a switch raises ELinkError,
 * so a text id given to PropertyInt fails as well.
 */
#include "platform/LinkControl.h"

#include "platform/LinkReplay.h"

std::string TLinkControl::PropertyText(int dispatchId) {
    switch (static_cast<TLinkProperty>(dispatchId)) {
        case TLinkProperty::SavePath: return SavePath();
        case TLinkProperty::Version: return Version();
        default: throw ELinkError("Unknown text property " + std::to_string(dispatchId));
    }
}

int TLinkControl::PropertyInt(int dispatchId) {
    switch (static_cast<TLinkProperty>(dispatchId)) {
        case TLinkProperty::TotalReadFileSize: return TotalReadFileSize();
        case TLinkProperty::CurrentReadFileSize: return CurrentReadFileSize();
        default: throw ELinkError("Unknown integer property " + std::to_string(dispatchId));
    }
}

void TLinkControl::SetPropertyInt(int dispatchId, std::intptr_t value) {
    if (static_cast<TLinkProperty>(dispatchId) != TLinkProperty::ParentWindow)
        throw ELinkError("Property " + std::to_string(dispatchId) + " cannot be written");
    SetParentWindow(value);
}

namespace {
TLinkControlFactory& Factory() {
    // Constructed empty on first use, so a call made during static initialisation elsewhere
    // already finds a valid object.
    static TLinkControlFactory factory;
    return factory;
}
}  // namespace

std::unique_ptr<TLinkControl> CreateLinkControl(TLinkKind kind) {
    // An empty std::function tests false and selects the replay control; a null result ends in
    // ELinkUnavailable below.
    std::unique_ptr<TLinkControl> control = Factory() ? Factory()(kind) : CreateLinkReplay(kind);
    if (!control) throw ELinkUnavailable(kind == TLinkKind::JV ? "JV-Link is not installed" : "NV-Link is not installed");
    return control;
}

void SetLinkControlFactory(TLinkControlFactory factory) { Factory() = std::move(factory); }
