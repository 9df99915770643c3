#pragma once
// What a program under test may tell the engine: that it enters a message loop of its own.
class IKATExternalServer {
public:
    virtual ~IKATExternalServer() = default;
    virtual void notifyNewMessageLoop() = 0;
    virtual void reserved(int) = 0;
};

class KATExternalServer : public IKATExternalServer {
public:
    void notifyNewMessageLoop() override;
    void reserved(int) override {}
};

namespace kat {

// The one external server; the first call makes the task centre an event filter of the
// application, so that the announcement reaches the running request.
IKATExternalServer *externalServer();

} // namespace kat
