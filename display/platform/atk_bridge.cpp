// The bridge to screen readers on Linux: the words of the screen as a small tree of ATK
// objects, which the AT-SPI bridge puts on the accessibility bus. It is a module of its
// own, loaded only when a screen reader is on. Everything of GLib and ATK happens on the
// bridge's thread, which iterates GLib's default main context, the one the AT-SPI bridge
// uses (nothing else in the program uses GLib); the game's and the window's threads only
// hand words over, under a lock that nothing holds for long.
//
// The tree: the application, its frame named as the window, and in the frame the nine
// cells, a notification that carries what is said unasked, and one label for every text
// on the screen.
#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/platform/screen_reader.h"

namespace {

// Events raised while the bridge registers with the accessibility bus are lost; the
// screen shown then is told once this has passed.
constexpr guint kSettleMilliseconds = 500;
constexpr std::size_t kMostPending = 256;  // words not yet taken by the bridge's thread

// What an object of the tree knows beyond what AtkObject keeps.
struct Node {
  std::vector<AtkObject*> children;  // each holds a reference
  int index = -1;                    // in its parent
  bool showing = true;
  bool window = false;
  bool active = false;  // the window has the keyboard focus
};

struct Accessible {
  AtkObject object;
  Node* node;
};
struct AccessibleClass {
  AtkObjectClass object_class;
};

Node* NodeOf(AtkObject* object) {
  return reinterpret_cast<Accessible*>(object)->node;
}

gint ChildCount(AtkObject* object) {
  return static_cast<gint>(NodeOf(object)->children.size());
}

// A reader may ask for any index; one out of range gets no object.
AtkObject* RefChild(AtkObject* object, gint index) {
  const Node* node = NodeOf(object);
  if (index < 0 || static_cast<std::size_t>(index) >= node->children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(node->children[index]));
}

gint IndexInParent(AtkObject* object) {
  return NodeOf(object)->index;
}

AtkStateSet* StatesOf(AtkObject* object) {
  const Node* node = NodeOf(object);
  AtkStateSet* states = atk_state_set_new();
  atk_state_set_add_state(states, ATK_STATE_ENABLED);
  atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  if (node->showing) {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  if (node->window) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    if (node->active) {
      atk_state_set_add_state(states, ATK_STATE_ACTIVE);
      atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
  }
  return states;
}

void InitInstance(GTypeInstance* instance, gpointer /*klass*/) {
  reinterpret_cast<Accessible*>(instance)->node = new Node;
}

GObjectClass* parent_class = nullptr;

void Finalize(GObject* object) {
  Node* node = NodeOf(ATK_OBJECT(object));
  for (AtkObject* child : node->children) g_object_unref(child);
  delete node;
  parent_class->finalize(object);
}

void InitClass(gpointer klass, gpointer /*data*/) {
  parent_class = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = ChildCount;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = IndexInParent;
  atk->ref_state_set = StatesOf;
}

void InitWindowInterface(gpointer /*interface*/, gpointer /*data*/) {}

// Registered once a process: GLib keeps types until the end, and so the module stays.
GType AccessibleType() {
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(AccessibleClass);
    info.class_init = InitClass;
    info.instance_size = sizeof(Accessible);
    info.instance_init = InitInstance;
    return g_type_register_static(ATK_TYPE_OBJECT, "ZwickelspielAccessible", &info, GTypeFlags{});
  }();
  return type;
}

// The frame: an object of the same kind that is also a window, whose activation a reader
// follows.
GType WindowType() {
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(AccessibleClass);
    info.instance_size = sizeof(Accessible);
    const GType window =
        g_type_register_static(AccessibleType(), "ZwickelspielWindow", &info, GTypeFlags{});
    const GInterfaceInfo window_interface{InitWindowInterface, nullptr, nullptr};
    g_type_add_interface_static(window, ATK_TYPE_WINDOW, &window_interface);
    return window;
  }();
  return type;
}

AtkObject* NewObject(GType type, AtkRole role, const std::string& name) {
  AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
  atk_object_initialize(object, nullptr);
  atk_object_set_role(object, role);
  atk_object_set_name(object, name.c_str());
  return object;
}

// Adds `child` as the last child of `parent`, taking the caller's reference.
void AddChild(AtkObject* parent, AtkObject* child, bool announce) {
  Node* node = NodeOf(parent);
  NodeOf(child)->index = static_cast<int>(node->children.size());
  node->children.push_back(child);
  atk_object_set_parent(child, parent);
  if (announce) g_signal_emit_by_name(parent, "children-changed::add", NodeOf(child)->index, child);
}

void RemoveLastChild(AtkObject* parent) {
  Node* node = NodeOf(parent);
  AtkObject* child = node->children.back();
  node->children.pop_back();
  NodeOf(child)->showing = false;
  g_signal_emit_by_name(parent, "children-changed::remove",
                        static_cast<gint>(node->children.size()), child);
  g_object_unref(child);
}

void Rename(AtkObject* object, const std::string& name) {
  const gchar* old = atk_object_get_name(object);
  if (!old || name != old) atk_object_set_name(object, name.c_str());
}

AtkObject* root = nullptr;  // the bridge's thread only: the AT-SPI bridge asks for it there

AtkObject* Root() {
  return root;
}
const gchar* ToolkitName() {
  return "Zwickelspiel";
}
const gchar* ToolkitVersion() {
  return "1";
}

class AtkScreenReaderBridge final : public ScreenReaderBridge {
 public:
  AtkScreenReaderBridge(const std::string& title, const ScreenWords& shown)
      : title_(title), latest_(shown), context_(g_main_context_ref(g_main_context_default())) {
    thread_ = std::thread([this] { Run(); });
  }

  ~AtkScreenReaderBridge() override {
    if (thread_.joinable()) thread_.join();
    g_main_context_unref(context_);
  }

  void Show(const ScreenWords& words) override {
    std::lock_guard guard(lock_);
    if (finished_) return;
    if (pending_.size() == kMostPending) pending_.erase(pending_.begin());
    pending_.push_back(words);
    Wake();
  }

  void Focused(bool focused) override {
    std::lock_guard guard(lock_);
    focused_ = focused;
    focus_changed_ = true;
    Wake();
  }

  bool Stop(std::chrono::milliseconds patience) override {
    std::unique_lock guard(lock_);
    quit_ = true;
    Wake();
    if (!finished_changed_.wait_for(guard, patience, [this] { return finished_; })) {
      thread_.detach();
      return false;
    }
    guard.unlock();
    thread_.join();
    return true;
  }

 private:
  // Has the bridge's thread take what was handed over; the caller holds lock_.
  void Wake() {
    if (woken_ || finished_) return;
    woken_ = true;
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, &AtkScreenReaderBridge::TakeHandedOver, this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
  }

  static gboolean TakeHandedOver(gpointer self) {
    static_cast<AtkScreenReaderBridge*>(self)->TakeHandedOver();
    return G_SOURCE_REMOVE;
  }

  static gboolean Settled(gpointer self) {
    auto* bridge = static_cast<AtkScreenReaderBridge*>(self);
    bridge->TakeHandedOver();  // not settled yet: keeps the newest words alone
    bridge->settled_ = true;
    bridge->Activate(bridge->focused_seen_);
    // What the screen showed before the reader could hear of it, as if it came now.
    bridge->Apply(bridge->latest_, true);
    return G_SOURCE_REMOVE;
  }

  void TakeHandedOver() {
    std::vector<ScreenWords> pending;
    bool focus_changed, focused, quit;
    {
      std::lock_guard guard(lock_);
      woken_ = false;
      pending.swap(pending_);
      focus_changed = focus_changed_;
      focus_changed_ = false;
      focused = focused_;
      quit = quit_;
    }
    if (quit) {
      g_main_loop_quit(loop_);
      return;
    }
    focused_seen_ = focused;
    if (!settled_) {
      if (!pending.empty()) latest_ = pending.back();
      return;
    }
    if (focus_changed) Activate(focused);
    for (const ScreenWords& words : pending) Apply(words, false);
  }

  void Activate(bool active) {
    Node* node = NodeOf(frame_);
    if (node->active == active) return;
    node->active = active;
    atk_object_notify_state_change(frame_, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(frame_, active ? "activate" : "deactivate");
  }

  // Shows `words` in the tree and says what came since the words before (all of them
  // when `from_nothing`).
  void Apply(const ScreenWords& words, bool from_nothing) {
    const std::vector<std::string> news =
        NewsBetween(from_nothing ? ScreenWords{} : latest_, words);
    latest_ = words;
    for (int cell = 0; cell < 9; ++cell) Rename(cells_[cell], CellName(words, cell));
    const std::size_t fixed = cells_.size() + 1;  // the cells and the notification
    Node* frame = NodeOf(frame_);
    while (frame->children.size() > fixed + words.texts.size()) RemoveLastChild(frame_);
    for (std::size_t i = 0; i < words.texts.size(); ++i) {
      if (fixed + i < frame->children.size()) {
        Rename(frame->children[fixed + i], words.texts[i]);
      } else {
        AddChild(frame_, NewObject(AccessibleType(), ATK_ROLE_LABEL, words.texts[i]), true);
      }
    }
    if (news.empty()) return;
    std::string said;
    for (const std::string& item : news) said += (said.empty() ? "" : "\n") + item;
    Announce(said);
  }

  // A reader speaks a notification as it comes to show.
  void Announce(const std::string& said) {
    Node* node = NodeOf(notice_);
    if (node->showing) {
      node->showing = false;
      atk_object_notify_state_change(notice_, ATK_STATE_SHOWING, FALSE);
    }
    atk_object_set_name(notice_, said.c_str());
    node->showing = true;
    atk_object_notify_state_change(notice_, ATK_STATE_SHOWING, TRUE);
  }

  void BuildTree() {
    root = NewObject(AccessibleType(), ATK_ROLE_APPLICATION, "zwickelspiel");
    frame_ = NewObject(WindowType(), ATK_ROLE_FRAME, title_);
    NodeOf(frame_)->window = true;
    AddChild(root, frame_, false);
    const ScreenWords nothing;
    for (int cell = 0; cell < 9; ++cell) {
      cells_[cell] = NewObject(AccessibleType(), ATK_ROLE_TABLE_CELL, CellName(nothing, cell));
      atk_object_set_description(cells_[cell], CellDescription(cell).c_str());
      AddChild(frame_, cells_[cell], false);
    }
    notice_ = NewObject(AccessibleType(), ATK_ROLE_NOTIFICATION, "");
    NodeOf(notice_)->showing = false;
    AddChild(frame_, notice_, false);
  }

  void Run() {
    loop_ = g_main_loop_new(context_, FALSE);
    BuildTree();
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) {
      GSource* settle = g_timeout_source_new(kSettleMilliseconds);
      g_source_set_callback(settle, &AtkScreenReaderBridge::Settled, this, nullptr);
      g_source_attach(settle, context_);
      g_source_unref(settle);
      {
        std::lock_guard guard(lock_);
        if (quit_) g_main_loop_quit(loop_);
      }
      g_main_loop_run(loop_);
      atk_bridge_adaptor_cleanup();
    }
    g_object_unref(root);  // and with it the whole tree
    root = nullptr;
    g_type_class_unref(util);
    g_main_loop_unref(loop_);
    std::lock_guard guard(lock_);
    finished_ = true;
    pending_.clear();
    finished_changed_.notify_all();
  }

  const std::string title_;
  ScreenWords latest_;  // the bridge's thread only, once started
  GMainContext* const context_;
  std::thread thread_;

  // The bridge's thread only.
  GMainLoop* loop_ = nullptr;
  AtkObject* frame_ = nullptr;
  std::array<AtkObject*, 9> cells_{};
  AtkObject* notice_ = nullptr;
  bool settled_ = false;
  bool focused_seen_ = false;

  std::mutex lock_;  // guards what follows
  std::condition_variable finished_changed_;
  std::vector<ScreenWords> pending_;
  bool woken_ = false;
  bool focused_ = false;
  bool focus_changed_ = false;
  bool quit_ = false;
  bool finished_ = false;
};

}  // namespace

extern "C" ScreenReaderBridge* zw_start_screen_reader_bridge(const char* title,
                                                             const ScreenWords* shown) {
  return new AtkScreenReaderBridge(title, *shown);
}
