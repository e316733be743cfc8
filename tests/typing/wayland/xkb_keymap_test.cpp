// The keymaps uploaded to the compositor: xkbcommon (as the compositor runs it) must compile
// each one and find every keysym on the key we send for it, with no modifier. And what a portal
// can type on the user's own layouts.
#include "layout_coverage.h"
#include "xkb_keymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace veilnote::typing::wayland {
namespace {

struct ContextFree {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapFree {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateFree {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

std::vector<Keysym> keysymsOf(std::u32string_view text) {
    std::vector<Keysym> keysyms;
    for (const char32_t c : text) {
        keysyms.push_back(keysymFor(c));
    }
    return keysyms;
}

// Compiles the keymap as a compositor would and checks each keysym's key.
void expectTypesExactly(const std::vector<Keysym>& keysyms) {
    const Keymap keymap = keymapFor(keysyms);
    std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    std::unique_ptr<xkb_keymap, KeymapFree> compiled(
        xkb_keymap_new_from_string(context.get(), keymap.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                   XKB_KEYMAP_COMPILE_NO_FLAGS));
    ASSERT_NE(compiled, nullptr) << keymap.text;
    std::unique_ptr<xkb_state, StateFree> state(xkb_state_new(compiled.get()));
    for (const Keysym keysym : keysyms) {
        const auto key = keymap.keys.find(keysym);
        ASSERT_NE(key, keymap.keys.end()) << std::hex << keysym;
        EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), key->second + 8), keysym)
            << std::hex << keysym;
    }
}

TEST(KeysymFor, CharactersHaveTheKeysymsTextFieldsExpect) {
    const struct {
        char32_t character;
        Keysym keysym;
    } cases[] = {
        {U'a', XKB_KEY_a},       {U'A', XKB_KEY_A},      {U' ', XKB_KEY_space},
        {U'\n', XKB_KEY_Return}, // not Linefeed, which text fields ignore
        {U'\t', XKB_KEY_Tab},    {U'ß', XKB_KEY_ssharp}, {U'€', XKB_KEY_EuroSign},
        {U'Ł', XKB_KEY_Lstroke}, {U'日', 0x10065e5},     {U'🙂', 0x101f642},
        {U'\u0301', 0x1000301}, // a combining accent, typed on its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysymFor(c.character), c.keysym) << static_cast<std::uint32_t>(c.character);
    }
}

TEST(KeymapFor, EveryKindOfCharacterCompilesAndSitsOnItsKey) {
    expectTypesExactly(keysymsOf(U"Hello, World! ~`!@#$%^&*()_+-=[]{}|;':\",./<>?\n\t"
                                 U"ÄÖÜ äöü ß € Łł 日本語 🙂 cafe\u0301"));
}

TEST(KeymapFor, RepeatedCharactersShareOneKey) {
    const Keymap keymap = keymapFor(keysymsOf(U"aaaa\n\n"));
    EXPECT_EQ(keymap.keys.size(), 2u);
}

TEST(KeymapFor, AFullKeymapStaysWithinTheKeycodesXkbAllows) {
    std::vector<Keysym> keysyms;
    for (char32_t c = 0x4e00; keysyms.size() < keysymsPerKeymap; ++c) {
        keysyms.push_back(keysymFor(c));
    }
    expectTypesExactly(keysyms);
    for (const auto& [keysym, key] : keymapFor(keysyms).keys) {
        EXPECT_LE(key + 8, 255u);
    }
}

// The user's layouts as a compositor compiles them from their names.
std::unique_ptr<xkb_keymap, KeymapFree> userKeymap(const char* layouts) {
    std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    const xkb_rule_names names{"evdev", "pc105", layouts, "", ""};
    return std::unique_ptr<xkb_keymap, KeymapFree>(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

std::u32string charactersOf(const std::vector<Keysym>& keysyms) {
    std::u32string text;
    for (const Keysym keysym : keysyms) {
        text += static_cast<char32_t>(keysym == XKB_KEY_Return ? U'\n'
                                      : keysym == XKB_KEY_Tab  ? U'\t'
                                                               : xkb_keysym_to_utf32(keysym));
    }
    return text;
}

// A portal types a keysym only if it finds it on a key of the layout it looks in, within the
// levels it reaches, and the compositor reads that key in the active layout: KDE's looks in the
// first layout whatever is active, so a key whose meaning differs between the two comes out
// wrong, and it reaches no Shift+AltGr level.
TEST(UntypableOnLayout, OnlyWhatTheActiveLayoutGivesOnTheKeyLookedUp) {
    const std::u32string text = U"hello Grüße € AbC!@ yz{}|\n\t日🙂 Łł";
    const struct {
        const char* name;
        const char* layouts;
        xkb_layout_index_t active;
        PortalReach reach;
        std::u32string untypable;
    } cases[] = {
        {"US (evdev keymaps have a Euro key of their own)", "us", 0, gnomeReach,
         U"üß日🙂Łł"},
        {"German: AltGr reaches € @ { } | ł, Shift+AltGr Ł", "de", 0, gnomeReach, U"日🙂"},
        {"German on KDE: Ł on Shift+AltGr is out of reach", "de", 0, kdeReach, U"日🙂Ł"},
        {"US and German, US active", "us,de", 0, gnomeReach, U"üß日🙂Łł"},
        {"US and German, German active and looked up", "us,de", 1, gnomeReach, U"日🙂"},
        // y and z swap places, @ { } | sit elsewhere: looked up in US, read in German.
        {"US and German, German active, looked up in US", "us,de", 1, kdeReach,
         U"üß@yz{}|日🙂Łł"},
    };
    for (const auto& c : cases) {
        const auto keymap = userKeymap(c.layouts);
        ASSERT_NE(keymap, nullptr) << c.name;
        EXPECT_EQ(charactersOf(untypableOnLayout(keymap.get(), c.active, c.reach, keysymsOf(text))),
                  c.untypable)
            << c.name;
    }
    EXPECT_EQ(charactersOf(untypableOnLayout(nullptr, 0, gnomeReach, keysymsOf(U"ab a"))), U"ab ")
        << "with no keymap known, nothing counts as typable";
}

} // namespace
} // namespace veilnote::typing::wayland
