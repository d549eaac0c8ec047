#pragma once
// The base of all components: an owner that lists what it owns, and an optional native peer.

#include "rtl/UString.h"
#include "ui/Backend.h"
#include "ui/Types.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TForm;

class TComponent : public TObject {
public:
    // Registers the component with Owner (may be null), which lists it in Components().
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    // Owned components in the order they were created.
    const std::vector<TComponent*>& Components() const { return FComponents; }
    // The form that owns this component, or the component itself when it is a form; null otherwise.
    TForm* OwnerForm();

    IPeer* Peer() const { return FPeer.get(); }
    void SetPeer(std::unique_ptr<IPeer> Peer) { FPeer = std::move(Peer); }

protected:
    // Tells the peer, if any, that What changed.
    void Changed(TChange What);
    // Runs Handler as an event handler: errors go to the application's error box.
    void Dispatch(const std::function<void()>& Handler);

private:
    TComponent* FOwner;
    std::vector<TComponent*> FComponents;
    std::unique_ptr<IPeer> FPeer;
};

// A visible control placed on its owner form.
class TControl : public TComponent {
public:
    using TComponent::TComponent;

    const rtl::String& Caption() const { return FCaption; }
    void SetCaption(rtl::String Value);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value) { FAlign = Value; }
    // Position in the keyboard's Tab order among the form's controls, 0 first.
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int Value) { FTabOrder = Value; }
    // Height in pixels at 96 dpi; used by controls aligned to the top edge.
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }

private:
    rtl::String FCaption;
    TAlign FAlign = TAlign::alNone;
    int FTabOrder = 0;
    int FHeight = 0;
};

} // namespace ui
