// Installation and uninstall are not part of this build yet: both say so and fail.

#include "updater/updater.hpp"

#include "platform/platform.hpp"

namespace melvora::updater {

int run_uninstall(const std::filesystem::path&) {
    platform::message_box(platform::MessageKind::Warning,
                          "La désinstallation n'est pas disponible dans cette version de Melvora.");
    return 1;
}

int run_self_install(const std::filesystem::path&) {
    platform::message_box(platform::MessageKind::Warning,
                          "L'installation n'est pas disponible dans cette version de Melvora.");
    return 1;
}

void clean_update_leftovers(std::filesystem::path) {}

}  // namespace melvora::updater
