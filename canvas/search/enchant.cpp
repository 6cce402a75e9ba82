// The spelling backend over the system's enchant library, opened with dlopen so that the program builds
// and runs without it. Only the entry points below are resolved, by name, into our own table; the
// broker and the dictionaries it hands out live as long as the backend, and the library stays loaded.
//
// enchant takes words as bytes with a length and tags as zero-terminated strings: a word holding a zero
// byte is never misspelled, suggested for or added (enchant refuses the empty word such a word would be
// cut to), and a tag holding one is never opened. Text enchant hands back is kept only when it is valid UTF-8.
#include <dlfcn.h>
#include <sys/types.h>

#include <cstddef>
#include <map>

#include "canvas/search/spell_checker.hpp"
#include "onestore/onestore.hpp"

namespace canvas {
namespace enchant_detail {

struct Broker;
struct Dict;
using DescribeFn = void (*)(const char* tag, const char* provider, const char* description, const char* file,
                            void* user);

struct Functions {
  Broker* (*broker_init)() = nullptr;
  void (*broker_free)(Broker*) = nullptr;
  void (*free_dict)(Broker*, Dict*) = nullptr;
  Dict* (*request_dict)(Broker*, const char* tag) = nullptr;
  void (*list_dicts)(Broker*, DescribeFn, void* user) = nullptr;
  int (*dict_check)(Dict*, const char* word, ssize_t length) = nullptr;
  char** (*dict_suggest)(Dict*, const char* word, ssize_t length, std::size_t* count) = nullptr;
  void (*free_string_list)(Dict*, char** list) = nullptr;
  void (*dict_add)(Dict*, const char* word, ssize_t length) = nullptr;
};

template <class F>
bool resolve(void* library, const char* name, F& out) {
  void* symbol = dlsym(library, name);
  out = reinterpret_cast<F>(symbol);
  return symbol != nullptr;
}

bool holds_zero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class EnchantBackend final : public SpellingBackend {
 public:
  EnchantBackend(Functions functions, Broker* broker) : f_(functions), broker_(broker) {}
  // The dictionaries go back to the broker before it goes, as enchant asks.
  ~EnchantBackend() override {
    for (const auto& [tag, dict] : dicts_)
      if (dict) f_.free_dict(broker_, dict);
    f_.broker_free(broker_);
  }
  EnchantBackend(const EnchantBackend&) = delete;
  EnchantBackend& operator=(const EnchantBackend&) = delete;

  std::vector<std::string> dictionary_tags() override {
    std::vector<std::string> tags;
    f_.list_dicts(
        broker_,
        [](const char* tag, const char*, const char*, const char*, void* user) {
          if (tag && onestore::is_valid_utf8(tag)) static_cast<std::vector<std::string>*>(user)->emplace_back(tag);
        },
        &tags);
    return tags;
  }

  bool open(std::string_view tag) override {
    if (holds_zero(tag)) return false;
    const std::string name(tag);
    if (dicts_.contains(name)) return dicts_[name] != nullptr;
    Dict* dict = f_.request_dict(broker_, name.c_str());
    dicts_[name] = dict;
    return dict != nullptr;
  }

  bool misspelled(std::string_view tag, std::string_view word) override {
    Dict* dict = find(tag);
    if (!dict || holds_zero(word) || word.empty()) return false;
    const std::string text(word);
    return f_.dict_check(dict, text.c_str(), static_cast<ssize_t>(text.size())) > 0;
  }

  std::vector<std::string> suggestions(std::string_view tag, std::string_view word) override {
    Dict* dict = find(tag);
    if (!dict || holds_zero(word) || word.empty()) return {};
    const std::string text(word);
    std::size_t count = 0;
    char** list = f_.dict_suggest(dict, text.c_str(), static_cast<ssize_t>(text.size()), &count);
    if (!list) return {};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
      if (list[i] && onestore::is_valid_utf8(list[i])) out.emplace_back(list[i]);
    }
    f_.free_string_list(dict, list);
    return out;
  }

  void add_word(std::string_view tag, std::string_view word) override {
    Dict* dict = find(tag);
    if (!dict || holds_zero(word) || word.empty()) return;
    const std::string text(word);
    f_.dict_add(dict, text.c_str(), static_cast<ssize_t>(text.size()));
  }

 private:
  Dict* find(std::string_view tag) const {
    const auto found = dicts_.find(std::string(tag));
    return found == dicts_.end() ? nullptr : found->second;
  }

  Functions f_;
  Broker* broker_;
  std::map<std::string, Dict*> dicts_;  // null: asked for and not found
};

}  // namespace enchant_detail

std::unique_ptr<SpellingBackend> load_enchant() {
  using namespace enchant_detail;
  void* library = dlopen("libenchant-2.so.2", RTLD_NOW);
  if (!library) library = dlopen("libenchant.so.1", RTLD_NOW);
  if (!library) return nullptr;
  Functions f;
  const bool resolved = resolve(library, "enchant_broker_init", f.broker_init) &&
                        resolve(library, "enchant_broker_free", f.broker_free) &&
                        resolve(library, "enchant_broker_free_dict", f.free_dict) &&
                        resolve(library, "enchant_broker_request_dict", f.request_dict) &&
                        resolve(library, "enchant_broker_list_dicts", f.list_dicts) &&
                        resolve(library, "enchant_dict_check", f.dict_check) &&
                        resolve(library, "enchant_dict_suggest", f.dict_suggest) &&
                        resolve(library, "enchant_dict_free_string_list", f.free_string_list) &&
                        (resolve(library, "enchant_dict_add", f.dict_add) ||
                         resolve(library, "enchant_dict_add_to_personal", f.dict_add));
  if (!resolved) return nullptr;
  Broker* broker = f.broker_init();
  if (!broker) return nullptr;
  return std::make_unique<EnchantBackend>(f, broker);
}

}  // namespace canvas
