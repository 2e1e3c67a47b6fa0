#pragma once

#include <QDebug>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

// The tree of shared objects: one instance per type, found by type from any screen. Entries are
// either given (owned or borrowed) or made on first look-up by a factory. The registry outlives
// every screen; it destroys what it owns in reverse order of creation.
class ServiceRegistry {
public:
    ServiceRegistry() = default;
    ServiceRegistry(const ServiceRegistry&) = delete;
    ServiceRegistry& operator=(const ServiceRegistry&) = delete;
    ~ServiceRegistry() {
        // Destroy in reverse creation order: later objects may hold references to earlier ones.
        while (!owned_.empty()) owned_.pop_back();
    }

    // Takes ownership.
    template <typename T>
    T* provide(std::unique_ptr<T> object) {
        T* raw = object.get();
        owned_.push_back(std::shared_ptr<void>(std::move(object)));
        entries_[typeid(T)] = Entry{raw, {}};
        return raw;
    }

    // Made on first look-up; the registry owns the result.
    template <typename T>
    void provideLazy(std::function<std::unique_ptr<T>(ServiceRegistry&)> factory) {
        entries_[typeid(T)] = Entry{nullptr, [factory = std::move(factory)](ServiceRegistry& r) -> void* {
                                        return r.adopt<T>(factory(r));
                                    }};
    }

    template <typename T>
    bool has() const {
        return entries_.count(typeid(T)) != 0;
    }

    // The object of type T; throws std::logic_error when nothing of that type was offered, which
    // is a programming error, not a runtime condition.
    template <typename T>
    T& get() {
        T* p = find<T>();
        if (!p) throw std::logic_error(std::string("ServiceRegistry: nothing offered for ") + typeid(T).name());
        return *p;
    }

    template <typename T>
    T* find() {
        auto it = entries_.find(typeid(T));
        if (it == entries_.end()) return nullptr;
        if (!it->second.object && it->second.factory) {
            auto factory = std::move(it->second.factory);
            it->second.factory = nullptr;
            void* made = factory(*this);
            entries_[typeid(T)].object = made;
            return static_cast<T*>(made);
        }
        return static_cast<T*>(it->second.object);
    }

    // Whether a lazily made entry exists yet (tests check that look-up, not start-up, makes it).
    template <typename T>
    bool isMade() const {
        auto it = entries_.find(typeid(T));
        return it != entries_.end() && it->second.object != nullptr;
    }

private:
    struct Entry {
        void* object = nullptr;
        std::function<void*(ServiceRegistry&)> factory;
    };

    template <typename T>
    T* adopt(std::unique_ptr<T> object) {
        T* raw = object.get();
        owned_.push_back(std::shared_ptr<void>(std::move(object)));
        return raw;
    }

    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::shared_ptr<void>> owned_;
};
