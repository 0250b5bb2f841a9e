// The XML library: a single-pass character state machine builds the node tree; every walk over the
// tree is iterative, so a deeply nested document cannot exhaust the native stack.
#include "io/xml_library.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/text_rules.h"
#include "io/ll_library.h"
#include "io/xml_text.h"
#include "platform/whole_file.h"
#include "vespra/memory.h"

namespace vespra::io {

namespace {

// The longest text the writer builds (an indented dump of a deep tree grows with the square of its
// depth).
constexpr uint64_t kMaxTreeText = text::kMaxTextLength;

// A GetMem copy with a zero after it; null for an empty text or when memory runs out.
char* copyText(std::string_view s) {
  // Empty text is stored as null; sizes from UINT32_MAX up are refused because GetMem takes a
  // uint32_t and size + 1 would wrap, e.g. 4294967295 + 1 becomes 0.
  if (s.empty() || s.size() >= UINT32_MAX) return nullptr;
  auto* p = static_cast<char*>(GetMem(static_cast<uint32_t>(s.size() + 1)));
  if (p) std::memcpy(p, s.data(), s.size());
  return p;
}

// A null name or value stands for empty text, the form copyText gives for an empty copy.
std::string_view view(const char* s) { return s ? std::string_view(s) : std::string_view(); }

void freeAttribs(xmlAttrib* a) {
  while (a) {
    xmlAttrib* next = a->next;
    FreeMem(a->name);
    FreeMem(a->value);
    FreeMem(a);
    a = next;
  }
}

// Frees only this node's own strings, attributes and record; its children and siblings are left in
// place.
void freeNode(xmlNode* n) {
  FreeMem(n->name);
  FreeMem(n->comment);
  freeAttribs(n->attributes);
  FreeMem(n);
}

xmlNode* newNode(int32_t type) {
  auto* n = static_cast<xmlNode*>(GetMem(sizeof(xmlNode)));
  if (n) n->type = type;
  return n;
}

// A new attribute record at *at, the end of a list (null); false when memory runs out (then nothing is
// made). On success *at is the new record.
bool appendAttribAt(xmlAttrib** at, char quote, std::string_view name, std::string_view value) {
  auto* a = static_cast<xmlAttrib*>(GetMem(sizeof(xmlAttrib)));
  if (!a) return false;
  a->quote = quote;
  a->name = copyText(name);
  a->value = copyText(value);
  // copyText returns null for empty input too, so only a null copy of non-empty text counts as
  // running out of memory.
  if ((!name.empty() && !a->name) || (!value.empty() && !a->value)) {
    freeAttribs(a);
    return false;
  }
  *at = a;
  return true;
}

// Walks to the end on every call, so n appends cost O(n²); the parser keeps its own tail pointer
// instead.
bool appendAttrib(xmlAttrib** list, char quote, std::string_view name, std::string_view value) {
  xmlAttrib** at = list;
  while (*at) at = &(*at)->next;
  return appendAttribAt(at, quote, name, value);
}

// The parser's states.
enum class State { kTagName, kInTag, kAttribName, kBeforeValue, kAttribValue, kText, kComment };

// One-shot parser over a single text: run builds the tree in one pass, and the destructor frees
// any partial tree and pending attributes, since run hands root_ over and clears it only on
// success.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}
  ~Parser() {
    freeAttribs(pending_);
    if (root_) freeXml(root_);
  }

  xmlNode* run();

 private:
  // The message gets a "(line:column) " prefix, e.g. "(3:7) Empty tag name specified"; returning
  // false lets callers write ok = fail(...).
  bool fail(std::string_view message) {
    error_.assign(1, '(');
    error_.append(std::to_string(line_)).append(1, ':').append(std::to_string(column_)).append(") ");
    error_.append(message);
    return false;
  }
  bool outOfMemory() { return fail("Out of memory"); }
  bool endOfTag();  // node creation at the end of a tag, at "<" in text and at the end of a comment
  void link(xmlNode* n);

  std::string_view text_;
  std::string error_;
  int64_t line_ = 1;
  int64_t column_ = 0;
  State state_ = State::kTagName;
  std::string tag_, attribName_, attribValue_, buffer_;
  // Attributes read for the tag now being parsed, handed to the element at its '>' and freed
  // otherwise.
  xmlAttrib* pending_ = nullptr;
  xmlAttrib** pendingEnd_ = &pending_;  // where the next pending attribute goes
  // Set by '/' inside a tag and cleared by a following attribute name, so "<a / b='1'>" stays open
  // while "<a b='1'/>" is self-closing.
  int32_t selfClosing_ = 0;
  bool equalsSeen_ = false;
  char quote_ = '"';
  // The depth the next node gets; raised after each node left open and lowered by each end tag.
  int32_t depth_ = 0;
  xmlNode* root_ = nullptr;
  xmlNode* last_ = nullptr;     // the end of the creation chain
  xmlNode* current_ = nullptr;  // the last node created or reached by an end tag

  friend xmlNode* vespra::io::parseXml(std::string_view text);
};

// The first node becomes the root; each later one joins the creation chain and becomes current_'s
// sibling when the depths match, else its first child. For "<a><b/></a>": a gets depth 0 and
// depth_ becomes 1; the empty text before <b/> gets depth 1 and becomes a's child; b, also at
// depth 1, becomes that text's sibling.
void Parser::link(xmlNode* n) {
  if (!root_) {
    root_ = last_ = n;
  } else {
    last_->nextCreated = n;
    last_ = n;
    n->depth = depth_;
    if (n->depth == current_->depth) {
      n->parent = current_->parent;
      n->previous = current_;
      current_->next = n;
    } else {
      n->parent = current_;
      current_->child = n;
    }
  }
  current_ = n;
}

bool Parser::endOfTag() {
  const std::string_view tag = tag_;
  // An end tag needs current_'s parent to carry the same name, compared with outer whitespace
  // trimmed; that parent then becomes current_, so the next node, one level shallower, becomes its
  // sibling.
  if (!tag.empty() && tag[0] == '/') {
    const std::string_view name = tag.substr(1);
    xmlNode* p = current_ ? current_->parent : nullptr;
    if (!p) return fail("Too many end tags found. Last was " + std::string(tag));
    if (text::trimBoth(view(p->name)) != text::trimBoth(name))
      return fail("Nesting error. Expecing end tag=" + std::string(view(p->name)) + ", but found " +
                  std::string(name));
    current_ = p;
    --depth_;
    state_ = State::kText;
  } else {
    xmlNode* n = nullptr;
    // Every "<" after a tag or text ends a text node here, even one with no text, so "<a></a>"
    // gives a an empty text child.
    if (tag.empty()) {
      n = newNode(XML_TEXT);
      if (!n) return outOfMemory();
      n->closed = 1;
      const std::string data = xmlUnClean(buffer_);
      n->name = copyText(data);
      if (!data.empty() && !n->name) return freeNode(n), outOfMemory();
      state_ = State::kTagName;
    } else if (tag.starts_with("!--")) {
      n = newNode(XML_COMMENT);
      if (!n) return outOfMemory();
      n->closed = 1;
      n->name = copyText(tag);
      // buffer_ ends with the "--" that came before ">", which is cut off here.
      const std::string_view comment =
          std::string_view(buffer_).substr(0, buffer_.size() >= 2 ? buffer_.size() - 2 : 0);
      n->comment = copyText(comment);
      if (!n->name || (!comment.empty() && !n->comment)) return freeNode(n), outOfMemory();
      state_ = State::kText;
    } else {
      const bool instruction = tag[0] == '?';
      n = newNode(instruction ? XML_PROCESSING_INSTRUCTION : XML_ELEMENT);
      if (!n) return outOfMemory();
      std::string_view name = tag;
      // Processing instructions never open a level.
      n->closed = instruction ? 1 : selfClosing_;
      // A slash typed right after the name, as in "<a/>", arrives as part of the tag name and is
      // stripped here.
      if (!instruction && name.size() > 1 && name.back() == '/') {
        name.remove_suffix(1);
        n->closed = 1;
      }
      n->name = copyText(name);
      if (!n->name) return freeNode(n), outOfMemory();
      n->attributes = pending_;
      pending_ = nullptr;
      pendingEnd_ = &pending_;
      state_ = State::kText;
    }
    link(n);
    // Only a node left open raises the depth, so the nodes after it become its children.
    if (!n->closed) ++depth_;
  }
  // Reset for the next tag; attributes not handed to an element, such as those of an end tag, are
  // freed here.
  tag_.clear();
  attribName_.clear();
  attribValue_.clear();
  buffer_.clear();
  selfClosing_ = 0;
  freeAttribs(pending_);
  pending_ = nullptr;
  pendingEnd_ = &pending_;
  return true;
}

xmlNode* Parser::run() {
  if (text_.empty()) {
    error_ = "Empty xml send to xml parser";
    return nullptr;
  }
  // Everything before the first "<" is skipped, and the loop starts after it in the tag-name
  // state.
  const size_t start = text_.find('<');
  if (start == std::string_view::npos) {
    error_ = "No starting tag found";
    return nullptr;
  }
  uint8_t before1 = 0, before2 = 0;  // the two characters before this one
  for (size_t i = start + 1; i < text_.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text_[i]);
    // Lines are counted at CR only; an LF advances the column like any other character.
    if (c == '\r') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    bool ok = true;
    switch (state_) {
      // The tag name ends at any control or space character; "!-" followed by "-" starts a comment
      // without needing a space.
      case State::kTagName:
        if (c < 33) {
          if (text::trimBoth(tag_).empty()) {
            ok = fail("Empty tag name specified");
          } else {
            state_ = tag_.starts_with("!--") ? State::kComment : State::kInTag;
          }
        } else if (c == '-' && tag_ == "!-") {
          tag_ += '-';
          state_ = State::kComment;
        } else if (c == '"' || c == '\'' || c == '<' || c == '=') {
          ok = fail("Invalid character found in tag name");
        } else if (c == '>') {
          ok = endOfTag();
        } else {
          tag_ += static_cast<char>(c);
        }
        break;
      case State::kInTag:
        if (c < 33) {
        } else if (c == '"' || c == '\'' || c == '<' || c == '=') {
          ok = fail(std::string("Invalid character found in attribute name: ") + static_cast<char>(c));
        } else if (c == '>') {
          ok = endOfTag();
        } else if (c == '/') {
          selfClosing_ = 1;
        } else {
          selfClosing_ = 0;
          attribName_.assign(1, static_cast<char>(c));
          equalsSeen_ = false;
          state_ = State::kAttribName;
        }
        break;
      case State::kAttribName:
        if (c < 33 || c == '=') {
          if (text::trimBoth(attribName_).empty()) {
            ok = fail("Empty attribute name found");
          } else {
            equalsSeen_ = c == '=';
            state_ = State::kBeforeValue;
          }
        } else if (c == '"' || c == '\'' || c == '<') {
          ok = fail(std::string("Invalid character found in attribute name (2): ") + static_cast<char>(c));
        } else if (c == '>') {
          // '>' right after a name ends the tag and drops the name, so "<a b>" gives an element a
          // with no attributes.
          ok = endOfTag();
        } else {
          attribName_ += static_cast<char>(c);
        }
        break;
      // At most one "=" is accepted, with optional spaces around it, and the value must be quoted.
      case State::kBeforeValue:
        if (c == '=') {
          if (equalsSeen_) ok = fail("Double equals sign found in attribute");
          equalsSeen_ = true;
        } else if (c == '"' || c == '\'') {
          if (!equalsSeen_) {
            ok = fail("No equals sign found in attribute");
          } else {
            quote_ = static_cast<char>(c);
            attribValue_.clear();
            state_ = State::kAttribValue;
          }
        } else if (c == '>' || c == '/') {
          ok = fail("No value specified for attribute '" + attribName_ + "'");
        } else if (c >= 33) {
          ok = fail("Attribute invalid character before attribute value. Attrib=" + attribName_ +
                    " currentChar=" + std::to_string(c));
        }
        break;
      case State::kAttribValue:
        // Only the opening quote character ends the value, so the other quote may appear inside
        // it; name and value are unescaped before they are stored.
        if (c == static_cast<uint8_t>(quote_)) {
          if (!appendAttribAt(pendingEnd_, quote_, xmlUnClean(attribName_), xmlUnClean(attribValue_))) {
            ok = outOfMemory();
          } else {
            pendingEnd_ = &(*pendingEnd_)->next;
            attribName_.clear();
            attribValue_.clear();
            state_ = State::kInTag;
          }
        } else {
          attribValue_ += static_cast<char>(c);
        }
        break;
      case State::kText:
        if (c == '<') {
          ok = endOfTag();  // the tag is empty: a text node
        } else {
          buffer_ += static_cast<char>(c);
        }
        break;
      case State::kComment:
        // before1 and before2 hold the two previous characters, so the comment ends at the first
        // "-->".
        if (c == '>' && before1 == '-' && before2 == '-') {
          ok = endOfTag();
        } else {
          buffer_ += static_cast<char>(c);
        }
        break;
    }
    if (!ok) return nullptr;
    before2 = before1;
    before1 = c;
  }
  // Text after the last tag never becomes a node, and an unfinished tag at the end of the text is
  // dropped without an error.
  xmlNode* root = root_;
  // Clearing root_ keeps the destructor from freeing the returned tree.
  root_ = nullptr;
  return root;
}

// Writes depth spaces (none for a negative depth).
void indentBy(std::string& out, int32_t depth) {
  if (depth > 0) out.append(static_cast<size_t>(depth), ' ');
}

// Every CR removed, then every LF written as CR LF.
std::string normaliseLineEnds(const std::string& s) {
  // Example: "a\r\nb\rc\n" becomes "a\r\nbc\r\n", since the lone CR is dropped.
  std::string out;
  out.reserve(s.size() + s.size() / 16);
  for (char c : s) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool isAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
  for (; node; node = node->parent)
    if (node == candidate) return true;
  return false;
}

// Takes a node out of its parent's and siblings' links.
void detach(xmlNode* n) {
  if (n->previous) n->previous->next = n->next;
  if (n->next) n->next->previous = n->previous;
  // When n was its parent's first child, the parent's child link moves to n's next sibling.
  if (n->parent && n->parent->child == n) n->parent->child = n->next;
  n->parent = n->previous = n->next = nullptr;
}

bool matches(const xmlNode* n, int32_t depth, std::string_view tag, std::string_view attrib,
             std::string_view value) {
  // Only elements match; the tag is compared exactly, while the attribute name is trimmed by
  // findAttrib and its value compared exactly.
  if (n->type != XML_ELEMENT || !n->name) return false;
  if (depth != -1 && n->depth != depth) return false;
  if (view(n->name) != tag) return false;
  if (!attrib.empty()) {
    const xmlAttrib* a = findAttrib(n, attrib);
    if (!a || view(a->value) != value) return false;
  }
  return true;
}

}  // namespace

std::string& xmlError() {
  // One text shared by every caller in the process; it is set on failure and never cleared in this
  // file, so callers clear it before a call they want to judge by it.
  static std::string text;
  return text;
}

xmlNode* parseXml(std::string_view text) {
  Parser p(text);
  xmlNode* root = p.run();
  // A successful parse leaves the last-error text as it was, and so does a null root with no
  // message, as from "<a".
  if (!root && !p.error_.empty()) xmlError() = p.error_;
  return root;
}

void freeXml(xmlNode* node) {
  while (node) {
    xmlNode* next = node->nextCreated;
    // Nodes made by xmlAddSimpleChild are on no creation chain: they hang off the document's root.
    for (xmlNode* a = node->nextAdopted; a;) {
      xmlNode* following = a->nextAdopted;
      freeNode(a);
      a = following;
    }
    freeNode(node);
    node = next;
  }
}

std::string_view nodeName(const xmlNode* node) { return node ? view(node->name) : std::string_view(); }

int32_t attribCount(const xmlNode* node) {
  int32_t n = 0;
  for (const xmlAttrib* a = node ? node->attributes : nullptr; a; a = a->next) ++n;
  return n;
}

std::string_view attribName(const xmlNode* node, int32_t index) {
  if (!node || index < 1) return {};
  const xmlAttrib* a = node->attributes;
  // Indexes start at 1: for index 2 the loop steps once and stops when --index reaches 0; 0 or
  // below gives empty text.
  for (; a && --index; a = a->next) {
  }
  return a ? text::trimBoth(view(a->name)) : std::string_view();
}

xmlAttrib* findAttrib(const xmlNode* node, std::string_view name) {
  // Both the wanted name and each stored name are trimmed, and the first match wins.
  const std::string_view wanted = text::trimBoth(name);
  for (xmlAttrib* a = node ? node->attributes : nullptr; a; a = a->next)
    if (text::trimBoth(view(a->name)) == wanted) return a;
  return nullptr;
}

std::string_view attribValue(const xmlNode* node, std::string_view name) {
  const xmlAttrib* a = findAttrib(node, name);
  return a ? view(a->value) : std::string_view();
}

int32_t setAttrib(xmlNode* node, std::string_view name, std::string_view value) {
  const std::string_view trimmed = text::trimBoth(name);
  if (trimmed.empty() || !node) return 0;
  if (xmlAttrib* a = findAttrib(node, trimmed)) {
    char* copy = copyText(value);
    // On failure the old value stays in place.
    if (!value.empty() && !copy) return -1;
    FreeMem(a->value);
    a->value = copy;
    return 1;
  }
  // A new attribute keeps the trimmed name and is written with double quotes.
  return appendAttrib(&node->attributes, '"', trimmed, value) ? 1 : -1;
}

std::string attribText(const xmlNode* node) {
  std::string out;
  for (const xmlAttrib* a = node ? node->attributes : nullptr; a; a = a->next) {
    // Values are escaped with xmlClean; names are written as stored.
    if (!a->name) continue;
    out += ' ';
    out += a->name;
    out += '=';
    out += a->quote;
    out += xmlClean(view(a->value));
    out += a->quote;
  }
  if (text::trimBoth(out).empty()) out.clear();
  return out;
}

xmlNode* findDataChild(const xmlNode* node) {
  // Follows first children only, down the tree, and never checks siblings.
  for (xmlNode* n = node ? node->child : nullptr; n; n = n->child)
    if (n->type == XML_TEXT) return n;
  return nullptr;
}

std::string_view childData(const xmlNode* node) { return nodeName(findDataChild(node)); }

xmlNode* findNode(xmlNode* start, int32_t depth, std::string_view tag, std::string_view attrib,
                  std::string_view value) {
  if (!start) return nullptr;
  // A node shallower than start is skipped without ending the walk, which goes on along the
  // creation chain past start's subtree.
  const int32_t least = start->depth;
  for (xmlNode* n = start; n; n = n->nextCreated)
    if (n->depth >= least && matches(n, depth, tag, attrib, value)) return n;
  return nullptr;
}

xmlNode* findNodeRecursive(xmlNode* start, int32_t depth, std::string_view tag, std::string_view attrib,
                           std::string_view value) {
  // Depth first: a node, then its first child's subtree, then its next sibling. A node deeper than
  // the wanted depth ends the search of its own sibling chain.
  std::vector<xmlNode*> pending{start};
  while (!pending.empty()) {
    xmlNode* p = pending.back();
    pending.pop_back();
    // A node deeper than the wanted depth is skipped together with the siblings after it, since
    // its next link is never pushed.
    if (!p || (depth != -1 && depth < p->depth)) continue;
    if (matches(p, depth, tag, attrib, value)) return p;
    pending.push_back(p->next);
    // A node already at the wanted depth has none of its children searched.
    if (depth == -1 || p->depth < depth) pending.push_back(p->child);
  }
  return nullptr;
}

std::string_view childTagData(xmlNode* node, std::string_view tag, bool oneLevelDown) {
  if (!node) return {};
  // oneLevelDown asks for depth node->depth + 1; otherwise -1 allows any depth.
  return childData(findNode(node, oneLevelDown ? node->depth + 1 : -1, tag, {}, {}));
}

namespace {

void appendChild(xmlNode* parent, xmlNode* node) {
  detach(node);
  node->parent = parent;
  node->depth = parent->depth + 1;
  if (!parent->child) {
    parent->child = node;
  } else {
    xmlNode* last = parent->child;
    while (last->next) last = last->next;
    last->next = node;
    node->previous = last;
  }
}

}  // namespace

bool addChild(xmlNode* parent, xmlNode* node) {
  // A document's first node stays where it is: moved, its document could no longer be walked or freed
  // from it.
  if (!parent || !node || isAncestorOrSelf(node, parent) || (!node->parent && !node->previous)) return false;
  appendChild(parent, node);
  return true;
}

xmlNode* addSimpleChild(xmlNode* parent, std::string_view tag, std::string_view data) {
  const std::string_view name = text::trimBoth(tag);
  // The tag is trimmed and the data is not; the element is left open, so it is written with an end
  // tag around its text.
  if (!parent || name.empty()) return nullptr;
  xmlNode* element = newNode(XML_ELEMENT);
  xmlNode* text = newNode(XML_TEXT);
  if (element) element->name = copyText(name);
  if (text) {
    text->closed = 1;
    text->name = copyText(data);
  }
  // Any failed allocation frees whatever was made and returns null, leaving the tree unchanged.
  if (!element || !text || !element->name || (!data.empty() && !text->name)) {
    if (element) freeNode(element);
    if (text) freeNode(text);
    return nullptr;
  }
  appendChild(parent, element);
  appendChild(element, text);
  // The document's root frees them: climb to the top, then back along the top-level siblings.
  xmlNode* root = parent;
  while (root->parent) root = root->parent;
  while (root->previous) root = root->previous;
  // Both nodes are pushed onto the front of the root's adopted chain: root, element, text, then
  // whatever the chain held before.
  text->nextAdopted = root->nextAdopted;
  element->nextAdopted = text;
  root->nextAdopted = element;
  return element;
}

// Writes only this node's own markup, with no children and no end tag; treeText adds those.
std::string nodeMarkup(const xmlNode* node, bool indent) {
  std::string out;
  if (!node || !node->name) return out;
  if (indent) indentBy(out, node->depth);
  switch (node->type) {
    case XML_PROCESSING_INSTRUCTION:
      out += '<';
      out += node->name;
      out += attribText(node);
      out += "?>";
      break;
    case XML_TEXT: out += xmlClean(node->name); break;
    case XML_COMMENT:
      out += node->comment ? "<!-- " + xmlClean(node->comment) + "-->" : std::string("<!-- -->");
      break;
    default:
      out += '<';
      out += node->name;
      out += attribText(node);
      out += node->closed ? " />" : ">";
      break;
  }
  if (indent) out += "\r\n";
  return out;
}

namespace {

// Calls visit(n, opening) for each node of the tree text in order: opening for its markup, then again
// for its end tag.
template <typename Visit>
void walkTree(const xmlNode* node, Visit visit) {
  std::vector<const xmlNode*> open;  // elements whose end tag is still to come
  const xmlNode* n = node;
  // For a with one childless child b: a opens and is pushed, b opens and closes, b has no next so
  // a is popped and closes, then a's next, null, ends the walk; the siblings after node are walked
  // too.
  while (n) {
    if (!visit(n, true)) return;
    if (n->child) {
      open.push_back(n);
      n = n->child;
      continue;
    }
    if (!visit(n, false)) return;
    while (!n->next && !open.empty()) {
      n = open.back();
      open.pop_back();
      if (!visit(n, false)) return;
    }
    n = n->next;
  }
}

}  // namespace

bool treeText(const xmlNode* node, bool indent, std::string* result) {
  // Only open elements get an end tag; text, comments, instructions and self-closed elements do
  // not.
  auto writesEndTag = [](const xmlNode* n) { return n->type == XML_ELEMENT && !n->closed; };
  bool tooLarge = false;
  if (indent) {
    // The indentation alone grows with the square of the depth: measure it before writing anything.
    uint64_t spaces = 0;
    walkTree(node, [&](const xmlNode* n, bool opening) {
      // Each written line costs its depth in spaces plus 2 for CR LF, so a node at depth 3 counts
      // 5; nameless nodes are skipped because nodeMarkup writes nothing for them.
      if (opening ? n->name != nullptr : writesEndTag(n)) spaces += static_cast<uint64_t>(std::max(n->depth, 0)) + 2;
      return spaces <= kMaxTreeText;
    });
    tooLarge = spaces > kMaxTreeText;
  }
  std::string out;
  if (!tooLarge) {
    walkTree(node, [&](const xmlNode* n, bool opening) {
      if (opening) {
        out += nodeMarkup(n, indent);
      } else if (writesEndTag(n)) {
        if (indent) indentBy(out, n->depth);
        out += "</";
        out += view(n->name);
        out += '>';
        if (indent) out += "\r\n";
      }
      // Checked after each node, so the text stops growing within one node of the limit.
      tooLarge = out.size() > kMaxTreeText;
      return !tooLarge;
    });
  }
  if (tooLarge) {
    xmlError() = "XML text too large";
    return false;
  }
  *result = normaliseLineEnds(out);
  return true;
}

bool treeToFile(const xmlNode* node, std::string_view path, bool overwrite, bool nodeMessages) {
  std::string text;
  if (!treeText(node, false, &text)) return false;
  const std::string p(path);
  const platform::SaveResult r = platform::saveWholeFile(p, text, overwrite);
  switch (r.status) {
    case platform::SaveResult::kOk: return true;
    case platform::SaveResult::kExists:
      xmlError() = nodeMessages ? "File '" + p + "' already exists." : "Output file exists: " + p;
      return false;
    case platform::SaveResult::kCreateFailed:
    case platform::SaveResult::kWriteFailed:
      // When overwriting failed at creation and the file is still there, this family reports that
      // it could not be deleted.
      if (!nodeMessages && overwrite && r.status == platform::SaveResult::kCreateFailed &&
          platform::pathExists(p)) {
        xmlError() = "Output file exists and cannot be deleted.";
      } else {
        xmlError() = "Unable to open output file '" + p + (nodeMessages ? "' err=" : "', err=") +
                     std::to_string(r.error);
      }
      return false;
  }
  // Reached only for a status outside the listed ones.
  return false;
}

llItem* xmlToList(xmlNode* node) {
  // The first "list" element in creation order from node, at any depth.
  xmlNode* list = findNode(node, -1, "list", {}, {});
  if (!list) {
    xmlError() = "List node not found in xml";
    return nullptr;
  }
  ListBuilder result;
  for (xmlNode* c = list->child; c; c = c->next) {
    // Only direct element children named "listitem" count; each gives its name attribute and its
    // data text.
    if (c->type != XML_ELEMENT || view(c->name) != "listitem") continue;
    // A failed put gives null with no error text set.
    if (!result.put(attribValue(c, "name"), childData(c))) return nullptr;
  }
  return result.release();
}

std::string listToXml(const llItem* list, std::string_view listName) {
  // Names and texts are escaped; each line ends with CR LF except the closing "</list>".
  std::string out = "<list name=\"" + xmlClean(listName) + "\">\r\n";
  for (; list; list = list->next) {
    out += "<listitem name=\"" + xmlClean(itemName(list)) + "\">" + xmlClean(itemText(list)) + "</listitem>\r\n";
  }
  out += "</list>";
  return out;
}

llItem* attribsToList(const xmlNode* node) {
  ListBuilder result;
  // Names are passed as stored, untrimmed, unlike those attribName returns.
  for (const xmlAttrib* a = node ? node->attributes : nullptr; a; a = a->next)
    if (!result.put(view(a->name), view(a->value))) return nullptr;
  return result.release();
}

}  // namespace vespra::io
