#pragma once

#include <memory>
#include <utility>

#include "foundation/DMessage.h"

namespace marrowfen {

/// Work that travels in a kMsgRunFunction message, to be done on the receiver's thread. DNode::Post is the short way
/// to send some.
class DMessageFunctor {
public:
    virtual ~DMessageFunctor() = default;
    virtual void Run() {}
};

/// Calls a member function with a stored message.
template <class T>
class DMessageFunctorTemplate final : public DMessageFunctor {
public:
    using Method = void (T::*)(const DMessagePtr&);

    DMessageFunctorTemplate(T* object, Method method, DMessagePtr argument)
        : mObject(object), mMethod(method), mArgument(std::move(argument))
    {
    }

    void Run() override { (mObject->*mMethod)(mArgument); }

private:
    T* mObject;
    Method mMethod;
    DMessagePtr mArgument;
};

/// Calls a lambda, which may hold things that can only be moved.
template <class Function>
class DLambdaFunctor final : public DMessageFunctor {
public:
    explicit DLambdaFunctor(Function function) : mFunction(std::move(function)) {}
    void Run() override { mFunction(); }

private:
    Function mFunction;
};

/// What a node implements to be marked busy while a function runs: a window.
class DBusyIndicator {
public:
    virtual void SetBusy(bool busy) = 0;

protected:
    ~DBusyIndicator() = default;
};

/// A kMsgRunFunction message. The functor is destroyed after it has run, or with the message if it never does.
/// `lockWindow` is a node that implements DBusyIndicator.
DMessagePtr MakeFunctionMessage(std::unique_ptr<DMessageFunctor> functor, const DNode* lockWindow = nullptr);

template <std::invocable Function>
DMessagePtr MakeFunctionMessage(Function function, const DNode* lockWindow = nullptr)
{
    return MakeFunctionMessage(std::make_unique<DLambdaFunctor<Function>>(std::move(function)), lockWindow);
}

/// A kMsgRunFunction message whose functor runs each time it is handled, and lives as long as the message. Built once
/// and sent again and again, it lets the audio thread ask for work without allocating.
DMessagePtr MakeRepeatingFunctionMessage(std::shared_ptr<DMessageFunctor> functor);

/// Runs the message's functor, if it has one that repeats or has not run yet.
void RunFunctionMessage(const DMessage& message);

} // namespace marrowfen
