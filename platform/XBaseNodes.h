#pragma once
// Syntax tree of a parsed xBase expression. Every node has a type fixed at
// parse time and evaluates through the accessor of that type, so evaluation
// needs no type checks and builds no Value on the way.

#include "platform/XBaseExpr.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xbase::detail {

class Node {
public:
    explicit Node(ValueType type) : type_(type) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    ValueType type() const { return type_; }
    int depth() const { return depth_; }
    void setDepth(int depth) { depth_ = depth; }

    // Each node overrides the accessor of its type (number() serves dates too).
    virtual double number(const RecordView&) const { return 0; }
    virtual bool logical(const RecordView&) const { return false; }
    virtual std::string string(const RecordView&) const { return {}; }

    Value value(const RecordView& record) const;

private:
    ValueType type_;
    int depth_ = 1;
};

using NodePtr = std::unique_ptr<Node>;

struct FunctionSpec;

// The function of that name (any case), or nullptr.
const FunctionSpec* findFunction(std::string_view name);

struct CallError {
    std::string message;
    int argument = -1; // 0-based argument at fault; -1 for the call as a whole
};

// Checks the number and the types of the arguments and builds the call;
// nullptr with `error` filled when they do not fit.
NodePtr makeCall(const FunctionSpec& function, std::vector<NodePtr> arguments, CallError& error);

std::string_view typeName(ValueType type); // "a number", "a string", ...

} // namespace platform::xbase::detail
