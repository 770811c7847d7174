#pragma once
// One visitor made of several lambdas, for std::visit over a variant's cases.
namespace foundation {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace foundation
