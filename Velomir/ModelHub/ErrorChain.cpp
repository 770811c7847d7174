#include "Velomir/ModelHub/ErrorChain.hpp"

#include "Platform/Foundation/Error.hpp"

#include <set>

namespace velomir {

bool anyErrorInChain(const std::exception_ptr& error,
                     const std::function<bool(const foundation::Error&)>& test) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const foundation::Error& e) {
        std::set<const foundation::Error*> visited;
        for (const foundation::Error* current = &e; current && visited.insert(current).second;
             current = current->underlying().get())
            if (test(*current)) return true;
    } catch (...) {
    }
    return false;
}

}  // namespace velomir
