#pragma once
// The components of a scene world that a renderer reads every frame, kept by the world so that a frame
// is collected from what changed instead of a walk over every object. A renderer names the exact types
// it draws (Track); from then on a component of one of them is a member while it is active and enabled
// (its OnEnable delivered, not being destroyed), in the order a depth-first walk of the loaded scenes
// meets it. Between two frames the world notes what joined, what left, whose placement or drawn values
// changed and which subtrees moved in the tree; Flush brings the tree order up to date and hands the
// changes over, EndFrame forgets them.
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace terminus {

class Component;
class SceneObject;
class SceneWorld;

class Drawables {
public:
    static constexpr uint32_t kMaxKinds = 8;
    // A member's id: its kind (the index of its type in Track) in the high byte, its slot below.
    static constexpr uint32_t Kind(uint32_t id) { return id >> 24; }
    static constexpr uint32_t Slot(uint32_t id) { return id & 0xFFFFFFu; }
    static constexpr uint32_t Id(uint32_t kind, uint32_t slot) { return kind << 24 | slot; }

    // What a renderer keeps beside the members between frames (its per-member records).
    struct Consumer {
        virtual ~Consumer() = default;
    };

    explicit Drawables(SceneWorld& world) : _world(world) {}
    ~Drawables();
    Drawables(const Drawables&) = delete;
    Drawables& operator=(const Drawables&) = delete;

    // Starts keeping the components of exactly these types (at most kMaxKinds), taking in those active
    // and enabled now with one walk. Later calls with other types start over.
    void Track(const std::vector<const std::type_info*>& types);
    bool Tracking() const { return !_types.empty(); }
    const std::vector<const std::type_info*>& Types() const { return _types; }

    // Brings the tree order in line with the changes since the last EndFrame.
    void Flush();
    // Every member in tree order (valid after Flush).
    const std::vector<uint32_t>& Order() const { return _order; }
    // Whether the last Flush changed the order (members joined, left or moved); ranks are then new.
    bool OrderChanged() const { return _orderChanged; }
    // Members that joined or whose placement or drawn values changed since the last EndFrame (each once);
    // some may have left again (At answers null). What changed: kMoved, the world placement only (the
    // object or an ancestor moved); kValues, anything else (joined, a drawn value, the children).
    // Beside each changed id, kept in lists of their own so that a collection reads them in line: its
    // object, and what changed (0 once the member left).
    static constexpr uint8_t kMoved = 1, kValues = 2;
    const std::vector<uint32_t>& Changed() const { return _changed; }
    const std::vector<SceneObject*>& ChangedObjects() const { return _changedObjects; }
    const std::vector<uint8_t>& Changes() const { return _changes; }
    // Ids that left since the last EndFrame (a slot is not given to another member before EndFrame).
    const std::vector<uint32_t>& Removed() const { return _removed; }
    void EndFrame();

    // The member of an id, nullptr once it left.
    Component* At(uint32_t id) const {
        const uint32_t kind = Kind(id), slot = Slot(id);
        return kind < kMaxKinds && slot < _slots[kind].size() ? _slots[kind][slot].component : nullptr;
    }
    // Its object (kept beside it, so that reading a placement does not go through the component).
    SceneObject* ObjectOf(uint32_t id) const { return _slots[Kind(id)][Slot(id)].object; }
    // Its place in the tree order (valid after Flush).
    uint32_t Rank(uint32_t id) const { return _slots[Kind(id)][Slot(id)].rank; }
    // The number of slots of a kind (ids of that kind stay below it).
    size_t SlotCount(uint32_t kind) const { return _slots[kind].size(); }

    void SetConsumer(std::unique_ptr<Consumer> consumer) { _consumer = std::move(consumer); }
    Consumer* GetConsumer() const { return _consumer.get(); }

    // True when `a` comes before `b` in a depth-first walk of the loaded scenes (components in their
    // order on an object, before the object's children).
    bool TreeBefore(const Component& a, const Component& b) const;

private:
    friend class SceneObject;
    friend class SceneWorld;
    friend class Component;

    struct Entry {
        Component* component = nullptr;
        SceneObject* object = nullptr;
        uint32_t rank = 0;
        // Its index in _changed while it is there: while `changedIn` is the frame now (so that a frame
        // ends without going back to its entries).
        uint32_t changedAt = 0;
        uint32_t changedIn = 0;
        bool pending = false; // in _pending (joins or moves in the order at the next Flush)
    };
    // Called by the scene graph.
    void Join(Component& c);
    void Leave(Component& c);
    void NoteChanged(Component& c);
    // The object's world placement is about to change: its members are marked moved.
    void NoteMoved(const SceneObject& o) { MarkAll(o, kMoved); }
    void MarkAll(const SceneObject& o, uint8_t change);
    // The object's children changed (added, removed, reordered): its members and its parent's are marked
    // changed (what they draw may depend on the children).
    void NoteChildrenChanged(const SceneObject& o);
    // The subtree takes another place in the tree: its members are placed again at the next Flush.
    void NoteReordered(const SceneObject& o);
    Entry& EntryOf(uint32_t id) { return _slots[Kind(id)][Slot(id)]; }
    void MarkChanged(uint32_t id, uint8_t change);
    void Seed(const SceneObject& o);
    void Reset();
    // A world nobody collects from (its window closed) must not pile up changes: past this many joins
    // and leaves since the last Flush the drawables stop, and the next collection takes them in again.
    static constexpr size_t kMaxUnflushed = size_t{1} << 16;
    void Stop();

    SceneWorld& _world;
    std::vector<const std::type_info*> _types;
    std::vector<Entry> _slots[kMaxKinds];
    std::vector<uint32_t> _free[kMaxKinds]; // slots free for new members
    std::vector<uint32_t> _order;
    std::vector<uint32_t> _changed, _removed, _pending;
    std::vector<SceneObject*> _changedObjects;
    std::vector<uint8_t> _changes;
    uint32_t _frame = 1; // counts EndFrame calls (never 0, the stamp of an entry not changed yet)
    std::vector<uint32_t> _scratch;
    bool _orderChanged = false;
    bool _orderDirty = false; // members left or moved since the last Flush
    std::unique_ptr<Consumer> _consumer;
};

} // namespace terminus
