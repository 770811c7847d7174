#include <Velomir/Velomir.hpp>

int main() {
    velomir::AppLogger logger("ConsumerCheck");
    logger.warning("installed package works");
    return 0;
}
