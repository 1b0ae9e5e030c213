#include "platform/Controls.h"

#include <algorithm>
#include <vector>

#include "text/Cp932.h"

// What every control does the same way on every desktop; the backends supply the rest.

TControl::TControl(TForm* parent, PeerPointer peer) : m_parent(parent), m_peer(std::move(peer)) {
    if (parent) {
        parent->m_controls.push_back(this);
    }
}

TControl::~TControl() {
    // The peer, destroyed after this body, still finds its form through Parent().
    if (m_parent) {
        std::vector<TControl*>& controls = m_parent->m_controls;
        controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
        std::vector<TControl*>& order = m_parent->m_tabOrder;
        order.erase(std::remove(order.begin(), order.end(), this), order.end());
    }
}

char AcceleratorOf(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') {
            // A double-byte character's trail byte may look like a letter: step over the pair.
            if (IsCp932LeadByte(static_cast<unsigned char>(caption[i]))) {
                ++i;
            }
            continue;
        }
        const char next = caption[i + 1];
        if (next == '&') {
            ++i;  // "&&" is a plain ampersand
            continue;
        }
        if (next >= 'a' && next <= 'z') {
            return static_cast<char>(next - 'a' + 'A');
        }
        if ((next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9')) {
            return next;
        }
        return '\0';
    }
    return '\0';
}
