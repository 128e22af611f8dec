/*
 * Keeps the tracked components in slots per kind and turns joins, leaves, moves and value changes
 * into lists a renderer can read. Join, Leave and the Note methods only record: they stamp entries
 * and fill _changed, _pending and _removed. Flush then merges _pending into _order by TreeBefore
 * and renumbers the ranks, and EndFrame drops the change lists and frees the slots of departed
 * members. The two must run in that order, since a slot reused before Flush would make its old id
 * in _order look alive. Track and Stop go through Reset, after which earlier ids mean nothing.
 */
#include "platform/scene/Drawables.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/scene/SceneObject.h"
#include "platform/scene/SceneWorld.h"

namespace terminus {
namespace {

// Both markers lie above the highest kind index, 7, so a cached _drawKind is never ambiguous.
constexpr uint8_t kUnknownKind = 0xFF; // not looked up yet
constexpr uint8_t kNoKind = 0xFE; // not a tracked type

} // namespace

Drawables::~Drawables() = default;

// Detaches the members from the scene before dropping their entries: a _drawSlot left set would
// index an emptied vector, and a stale _drawables count would send MarkAll to an old id. _types
// stays, for Track to replace or Stop to clear.
void Drawables::Reset() {
    for (uint32_t kind = 0; kind < kMaxKinds; ++kind) {
        for (Entry& e : _slots[kind])
            if (e.component) {
                e.component->_drawSlot = -1;
                --e.component->_object->_drawables;
            }
        _slots[kind].clear();
        _free[kind].clear();
    }
    _order.clear();
    _changed.clear();
    _changedObjects.clear();
    _changes.clear();
    _removed.clear();
    _pending.clear();
    ++_frame;
    _orderChanged = true;
    _orderDirty = false;
    _consumer.reset();
}

void Drawables::Track(const std::vector<const std::type_info*>& types) {
    if (types.size() > kMaxKinds) throw std::logic_error("Too many drawable types.");
    // Compares the type_info pointers in order; the same list again keeps members, slots and
    // unread changes.
    if (types == _types) return;
    Reset();
    _types = types;
    if (_types.empty()) return;
    // One walk in tree order: the members join already ordered.
    for (auto& scene : _world._scenes)
        for (auto& root : scene->roots) Seed(*root);
    // Join queued the seeded members for placing, but Seed has already appended them in walk
    // order. They stay in _changed, so the first collection still receives them.
    for (uint32_t id : _pending) EntryOf(id).pending = false;
    _pending.clear();
    for (uint32_t i = 0; i < _order.size(); ++i) EntryOf(_order[i]).rank = i;
    _orderDirty = true; // the first Flush reports the order as new
}

// Visits components before children, the order TreeBefore defines. A cached kind is an index into
// the previous type list, so it is reset even on components that do not join.
void Drawables::Seed(const SceneObject& o) {
    for (auto& c : o._components) {
        c->_drawKind = kUnknownKind;
        if (c->_enableDelivered && !c->_destroying) {
            Join(*c);
            if (c->_drawSlot >= 0) _order.push_back(Id(c->_drawKind, static_cast<uint32_t>(c->_drawSlot)));
        }
    }
    for (auto& child : o._children) Seed(*child);
}

void Drawables::Stop() {
    Reset();
    _types.clear();
}

void Drawables::Join(Component& c) {
    if (c._drawSlot >= 0 || _types.empty()) return;
    // With no leaves, the join that finds 65,537 ids pending stops the tracking. Stop empties
    // _types, so later joins return at the first test.
    if (_pending.size() + _removed.size() > kMaxUnflushed) return Stop();
    if (c._drawKind == kUnknownKind) {
        // Stored before the search so that a miss is remembered too, and the next Join of this
        // component skips the lookup.
        c._drawKind = kNoKind;
        const std::type_info& type = typeid(c);
        for (size_t k = 0; k < _types.size(); ++k)
            if (*_types[k] == type) c._drawKind = static_cast<uint8_t>(k);
    }
    if (c._drawKind == kNoKind) return;
    const uint32_t kind = c._drawKind;
    uint32_t slot;
    if (!_free[kind].empty()) {
        slot = _free[kind].back();
        _free[kind].pop_back();
    } else {
        slot = static_cast<uint32_t>(_slots[kind].size());
        _slots[kind].emplace_back();
    }
    // Taken only after emplace_back, which may move the entries. The object must be set before
    // MarkChanged copies it into _changedObjects.
    Entry& e = _slots[kind][slot];
    e.component = &c;
    e.object = c._object;
    c._drawSlot = static_cast<int32_t>(slot);
    const uint32_t id = Id(kind, slot);
    // While _drawables is 1, _drawId names the object's sole member; MarkAll relies on this.
    if (c._object->_drawables++ == 0) c._object->_drawId = id;
    MarkChanged(id, kValues);
    e.pending = true;
    _pending.push_back(id);
}

void Drawables::Leave(Component& c) {
    if (c._drawSlot < 0) return;
    const uint32_t id = Id(c._drawKind, static_cast<uint32_t>(c._drawSlot));
    Entry& e = EntryOf(id);
    e.component = nullptr;
    // Zeroed rather than erased, because erasing would shift the indexes other entries hold in
    // changedAt.
    if (e.changedIn == _frame) _changes[e.changedAt] = 0;
    c._drawSlot = -1;
    SceneObject& o = *c._object;
    // The slot of c is already -1 here, so the scan finds the one member that remains.
    if (--o._drawables == 1)
        for (auto& other : o._components)
            if (other && other->_drawSlot >= 0) o._drawId = Id(other->_drawKind, static_cast<uint32_t>(other->_drawSlot));
    _removed.push_back(id);
    _orderDirty = true;
    // Comes last because Stop clears _slots and leaves e dangling.
    if (_pending.size() + _removed.size() > kMaxUnflushed) Stop();
}

// Lists an id once per frame and merges later changes into it: kMoved (1) followed by kValues (2)
// leaves one id with 3. changedAt indexes three parallel lists, so they must grow together.
void Drawables::MarkChanged(uint32_t id, uint8_t change) {
    Entry& e = EntryOf(id);
    if (e.changedIn == _frame) {
        _changes[e.changedAt] |= change;
        return;
    }
    e.changedIn = _frame;
    e.changedAt = static_cast<uint32_t>(_changed.size());
    _changed.push_back(id);
    _changedObjects.push_back(e.object);
    _changes.push_back(change);
}

void Drawables::NoteChanged(Component& c) {
    if (c._drawSlot >= 0) MarkChanged(Id(c._drawKind, static_cast<uint32_t>(c._drawSlot)), kValues);
}

void Drawables::MarkAll(const SceneObject& o, uint8_t change) {
    // The common index saves a scan of the components. With no members the loop below marks
    // nothing, and the outdated _drawId is not read.
    if (o._drawables == 1) return MarkChanged(o._drawId, change);
    for (auto& c : o._components)
        if (c->_drawSlot >= 0) MarkChanged(Id(c->_drawKind, static_cast<uint32_t>(c->_drawSlot)), change);
}

void Drawables::NoteChildrenChanged(const SceneObject& o) {
    if (o._drawables) MarkAll(o, kValues);
    if (o._parent && o._parent->_drawables) MarkAll(*o._parent, kValues);
}

// Descendants move with their ancestor in a depth-first order, so the whole subtree is queued.
// Moved ids stay in _order until Flush takes them out. A member that has just joined is already
// pending and not yet in _order, so it needs no dirty mark.
void Drawables::NoteReordered(const SceneObject& o) {
    if (_types.empty()) return;
    for (auto& c : o._components) {
        if (c->_drawSlot < 0) continue;
        const uint32_t id = Id(c->_drawKind, static_cast<uint32_t>(c->_drawSlot));
        Entry& e = EntryOf(id);
        if (!e.pending) {
            e.pending = true;
            _pending.push_back(id);
            _orderDirty = true;
        }
    }
    for (auto& child : o._children) NoteReordered(*child);
}

namespace {

// The index of an object among its siblings (or its scene's roots), from the remembered one when it
// still holds.
size_t IndexIn(const ObjectList& list, const SceneObject* o, uint32_t& hint) {
    if (hint < list.size() && list[hint].get() == o) return hint;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == o) {
            hint = static_cast<uint32_t>(i);
            return i;
        }
    return list.size();
}

} // namespace

bool Drawables::TreeBefore(const Component& a, const Component& b) const {
    const SceneObject* oa = a._object;
    const SceneObject* ob = b._object;
    if (oa == ob) {
        for (auto& c : oa->_components) {
            // A component compared with itself must give false, as std::sort needs a strict order.
            if (c.get() == &a) return &a != &b;
            if (c.get() == &b) return false;
        }
        return false;
    }
    // The paths from the roots; objects are rarely deep, longer paths go to the heap.
    constexpr size_t kInline = 32;
    std::array<const SceneObject*, kInline> pa{}, pb{};
    std::vector<const SceneObject*> la, lb;
    auto path = [](const SceneObject* o, std::array<const SceneObject*, kInline>& fixed, std::vector<const SceneObject*>& heap,
                   size_t& n) -> const SceneObject** {
        n = 0;
        for (const SceneObject* p = o; p; p = p->_parent) ++n;
        const SceneObject** out = fixed.data();
        if (n > kInline) {
            heap.resize(n);
            out = heap.data();
        }
        size_t i = n;
        for (const SceneObject* p = o; p; p = p->_parent) out[--i] = p;
        return out;
    };
    size_t na = 0, nb = 0;
    const SceneObject** ra = path(oa, pa, la, na);
    const SceneObject** rb = path(ob, pb, lb, nb);
    // Finds where the paths part. For R, P, X and R, P, Y it stops at i = 2, and X and Y are
    // compared among the children of P, ra[1]. Stopping at 0 means the roots differ.
    size_t i = 0;
    while (i < na && i < nb && ra[i] == rb[i]) ++i;
    if (i == na) return true; // a's object is an ancestor of b's: its components come first
    if (i == nb) return false;
    const SceneObject* x = ra[i];
    const SceneObject* y = rb[i];
    if (i > 0) {
        const ObjectList& siblings = ra[i - 1]->_children;
        return IndexIn(siblings, x, x->_siblingHint) < IndexIn(siblings, y, y->_siblingHint);
    }
    if (x->_scene != y->_scene) {
        // Different scenes rank by their place in the world's list, whichever is met first.
        for (auto& s : _world._scenes) {
            if (s.get() == x->_scene) return true;
            if (s.get() == y->_scene) return false;
        }
        return false;
    }
    const ObjectList& roots = x->_scene->roots;
    return IndexIn(roots, x, x->_siblingHint) < IndexIn(roots, y, y->_siblingHint);
}

void Drawables::Flush() {
    _orderChanged = false;
    // A repeated Flush with nothing new ends here, with OrderChanged false and the ranks still
    // valid.
    if (!_orderDirty && _pending.empty()) return;
    _orderChanged = true;
    // Members that left or move go out of the order; the moving and the new go in again at their place.
    if (_orderDirty)
        std::erase_if(_order, [this](uint32_t id) {
            const Entry& e = EntryOf(id);
            return !e.component || e.pending;
        });
    // Drops members that left while waiting to be placed. This must precede the sort, since
    // TreeBefore dereferences the component.
    std::erase_if(_pending, [this](uint32_t id) {
        Entry& e = EntryOf(id);
        if (e.component) return false;
        e.pending = false;
        return true;
    });
    auto before = [this](uint32_t a, uint32_t b) { return TreeBefore(*EntryOf(a).component, *EntryOf(b).component); };
    if (!_pending.empty()) {
        std::sort(_pending.begin(), _pending.end(), before);
        _scratch.clear();
        _scratch.reserve(_order.size() + _pending.size());
        auto from = _order.begin();
        // Merges two sorted lists. With _order A, C, E and _pending B, D, the first pass copies A
        // and adds B, the second copies C and adds D, and E follows after the loop. As _pending is
        // sorted, each search can start where the last one ended.
        for (uint32_t id : _pending) {
            auto at = std::lower_bound(from, _order.end(), id, before);
            _scratch.insert(_scratch.end(), from, at);
            _scratch.push_back(id);
            from = at;
        }
        _scratch.insert(_scratch.end(), from, _order.end());
        _order.swap(_scratch);
    }
    for (uint32_t id : _pending) EntryOf(id).pending = false;
    _pending.clear();
    _orderDirty = false;
    for (uint32_t i = 0; i < _order.size(); ++i) EntryOf(_order[i]).rank = i;
}

void Drawables::EndFrame() {
    if (++_frame == 0) { // wrapped: no stamp may match a later frame
        for (auto& slots : _slots)
            for (Entry& e : slots) e.changedIn = 0;
        _frame = 1;
    }
    _changed.clear();
    _changedObjects.clear();
    _changes.clear();
    // Slots become reusable only now, so during the frame an id in _removed or _changed cannot
    // name a newer member.
    for (uint32_t id : _removed) _free[Kind(id)].push_back(Slot(id));
    _removed.clear();
    _orderChanged = false;
}

} // namespace terminus
