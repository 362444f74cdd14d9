#pragma once

#include <windows.h>

#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace gx::platform::windows {

template <class Interface, class Method = decltype(&Interface::Invoke)>
class ComHandler;

// COM interfaces have no virtual destructor by design: the object deletes itself, as its
// own final type, when the last reference goes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// A WebView2 handler (a COM object with one Invoke) that calls a function. WebView2
/// keeps its own reference for as long as it may call it.
template <class Interface, class Owner, class... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public Interface {
public:
    ComHandler(const IID& iid, std::function<HRESULT(Args...)> invoke) : iid_(iid), invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

private:
    ~ComHandler() = default;
    const IID& iid_;
    std::function<HRESULT(Args...)> invoke_;
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

/// A handler of `Interface` (identified by `iid`) calling `invoke`.
template <class Interface, class Function>
Microsoft::WRL::ComPtr<Interface> handler(const IID& iid, Function invoke)
{
    Microsoft::WRL::ComPtr<Interface> made;
    made.Attach(new ComHandler<Interface>(iid, std::move(invoke)));
    return made;
}

} // namespace gx::platform::windows
