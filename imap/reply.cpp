// Reply parsers: the untagged responses of one reply, read one after another, turned into
// the library's records; unilateral responses go to the session's queue.
#include <type_traits>

#include "tarvion/imap/records.hpp"

namespace tarvion::imap {

namespace {

ImapLibError invalid(std::string_view rest) { return ImapLibError{ImapErrorKind::ParseInvalid, std::string(rest), {}, 0, 0}; }
ImapLibError unexpected(std::string_view raw) {
  return ImapLibError{ImapErrorKind::ParseUnexpected, std::string(raw), {}, 0, 0};
}

// Calls `take(response, raw bytes)` for every response of the reply; `take` answers an
// error to stop. A reply that does not parse to its end fails with ParseInvalid.
template <class Take>
ImapResult<void> for_each_response(std::string_view reply, StringArena& arena, Take&& take) {
  std::size_t pos = 0;
  while (pos < reply.size()) {
    std::string_view rest = reply.substr(pos);
    ParseOutcome r = parse_response(rest, arena);
    if (r.state != ParseState::Complete) return std::unexpected(invalid(rest));
    std::optional<ImapLibError> stop = take(r.response, rest.substr(0, r.consumed));
    if (stop) return std::unexpected(std::move(*stop));
    pos += r.consumed;
  }
  return {};
}

FetchRecord to_record(Fetch& f) {
  FetchRecord rec;
  rec.message = f.message;
  for (const FetchItem& item : f.items) {
    switch (item.kind) {
      case ItemKind::Flags: {
        auto mapped = map_flag_names(item.flags);
        rec.flags.insert(rec.flags.end(), mapped.begin(), mapped.end());
        break;
      }
      case ItemKind::Uid: rec.uid = static_cast<std::uint32_t>(item.number); break;
      case ItemKind::Rfc822Size: rec.size = static_cast<std::uint32_t>(item.number); break;
      case ItemKind::ModSeq: rec.modseq = item.number; break;
      default: break;
    }
  }
  rec.attributes = std::move(f.items);
  return rec;
}

NameAttribute name_attribute(std::string_view text) {
  using K = NameAttribute::Kind;
  K kind = text == "\\Noinferiors" ? K::NoInferiors
           : text == "\\Noselect"  ? K::NoSelect
           : text == "\\Marked"    ? K::Marked
           : text == "\\Unmarked"  ? K::Unmarked
                                   : K::Extension;
  return NameAttribute{kind, std::string(text)};
}

// "* OK", "* NO" and "* BAD" without a tag are the server's own notices (Dovecot reports the
// progress of a long SEARCH that way); they carry nothing for the command in progress.
bool is_server_notice(const Response& r) {
  auto* u = std::get_if<Untagged>(&r);
  return u && (u->status.status == StatusKind::Ok || u->status.status == StatusKind::No ||
               u->status.status == StatusKind::Bad);
}

// Data the parser does not know ("* 2 EXPUNGED" of GNU Mailutils, an extension nobody
// asked for): a client must accept it at any time; the tagged completion decides.
bool is_unknown_data(const Response& r) { return std::holds_alternative<OtherUntagged>(r); }

// News a server may send in the middle of any reply (RFC 3501 7, RFC 9051 7): FLAGS when
// another session adds a keyword (Dovecot sends it inside a FETCH answer), capabilities
// and metadata nobody asked for. Nothing any reader here answers with.
bool is_unasked_news(const Response& r) {
  return std::holds_alternative<Flags>(r) || std::holds_alternative<Capability>(r) ||
         std::holds_alternative<Metadata>(r);
}

// What every reader passes over: unilateral data (queued), notices and unknown data.
bool passed_over(const Response& r, UnsolicitedQueue& queue) {
  return forward_unsolicited(r, queue) || is_server_notice(r) || is_unknown_data(r) || is_unasked_news(r);
}

// In the reply of anything but a FETCH, a FETCH is another client's flag change that the
// server tells of along the way (RFC 3501 lets it at any time): of no use there, and no fault.
bool passed_over_in_other_reply(const Response& r, UnsolicitedQueue& queue) {
  return passed_over(r, queue) || std::holds_alternative<Fetch>(r);
}

}  // namespace

std::vector<ImapFlag> map_flag_names(std::span<const std::string_view> atoms) {
  using K = ImapFlag::Kind;
  static const struct {
    std::string_view atom;
    K kind;
  } table[] = {{"\\Seen", K::Seen},   {"\\Answered", K::Answered}, {"\\Flagged", K::Flagged}, {"\\Deleted", K::Deleted},
               {"\\Draft", K::Draft}, {"\\Recent", K::Recent},     {"\\*", K::MayCreate}};
  std::vector<ImapFlag> out;
  out.reserve(atoms.size());
  for (std::string_view a : atoms) {
    ImapFlag f = ImapFlag::named(std::string(a));
    for (const auto& row : table)
      if (row.atom == a) f = ImapFlag::of(row.kind);
    out.push_back(std::move(f));
  }
  return out;
}

std::string flag_atom(const ImapFlag& f) {
  using K = ImapFlag::Kind;
  switch (f.kind) {
    case K::Seen: return "\\Seen";
    case K::Answered: return "\\Answered";
    case K::Flagged: return "\\Flagged";
    case K::Deleted: return "\\Deleted";
    case K::Draft: return "\\Draft";
    case K::Recent: return "\\Recent";
    case K::MayCreate: return "\\*";
    case K::Custom: return f.custom;
  }
  return f.custom;
}

std::optional<std::string_view> FetchRecord::body() const {
  for (const FetchItem& i : attributes) {
    if (i.kind == ItemKind::BodySection && !i.section && i.data) return i.data;
    if (i.kind == ItemKind::Rfc822 && i.data) return i.data;
  }
  return std::nullopt;
}

std::optional<std::string_view> FetchRecord::text() const {
  for (const FetchItem& i : attributes) {
    if (i.kind == ItemKind::Rfc822Text && i.data) return i.data;
    if (i.kind == ItemKind::BodySection && i.section && i.section->parts.empty() &&
        i.section->part == SectionPart::Text && i.data)
      return i.data;
  }
  return std::nullopt;
}

bool forward_unsolicited(const Response& response, UnsolicitedQueue& queue) {
  using K = UnsolicitedResponse::Kind;
  if (auto* s = std::get_if<MailboxStatus>(&response)) {
    queue.push_back({K::Status, std::string(s->mailbox), s->attributes, 0});
  } else if (auto* r = std::get_if<Recent>(&response)) {
    queue.push_back({K::Recent, {}, {}, r->count});
  } else if (auto* e = std::get_if<Exists>(&response)) {
    queue.push_back({K::Exists, {}, {}, e->count});
  } else if (auto* x = std::get_if<Expunge>(&response)) {
    queue.push_back({K::Expunge, {}, {}, x->message});
  } else if (auto* v = std::get_if<Vanished>(&response)) {
    queue.push_back({K::Vanished, {}, {}, 0, v->uids, v->earlier});
  } else {
    return false;
  }
  return true;
}

std::vector<UidRange> take_vanished(UnsolicitedQueue& queue) {
  std::vector<UidRange> out;
  std::erase_if(queue, [&](const UnsolicitedResponse& u) {
    if (u.kind != UnsolicitedResponse::Kind::Vanished) return false;
    out.insert(out.end(), u.uids.begin(), u.uids.end());
    return true;
  });
  return out;
}

std::vector<std::string> copied_source_sets(std::string_view responses) {
  std::vector<std::string> out;
  StringArena arena;
  while (!responses.empty()) {
    ParseOutcome r = parse_response(responses, arena);
    if (r.state != ParseState::Complete) break;
    const StatusText* st = nullptr;
    if (auto* u = std::get_if<Untagged>(&r.response)) st = &u->status;
    if (auto* t = std::get_if<Tagged>(&r.response)) st = &t->status;
    if (st && st->status == StatusKind::Ok && st->code && st->code->kind == CodeKind::CopyUid)
      out.emplace_back(st->code->uids);
    responses.remove_prefix(r.consumed);
  }
  return out;
}

ImapResult<void> take_fetch_responses(std::string_view bytes, StringArena& arena, UnsolicitedQueue& queue,
                                      const FetchSink& each) {
  return for_each_response(bytes, arena, [&](Response& r, std::string_view raw) -> std::optional<ImapLibError> {
    if (auto* f = std::get_if<Fetch>(&r)) {
      FetchRecord rec = to_record(*f);
      each(rec);
      return std::nullopt;
    }
    if (passed_over(r, queue)) return std::nullopt;
    return unexpected(raw);
  });
}

ImapResult<FetchList> parse_fetch_reply(std::string reply, UnsolicitedQueue& queue) {
  auto owner = std::make_shared<ReplyBytes>();
  // The records keep the reply for as long as they live; give back what the reading
  // reserved, unless that costs a copy of a large reply for little gain.
  if (reply.capacity() - reply.size() > reply.size() / 8) reply.shrink_to_fit();
  owner->bytes = std::move(reply);
  FetchList out;
  auto done = take_fetch_responses(owner->bytes, owner->arena, queue, [&](FetchRecord& rec) {
    rec.owner = owner;
    out.push_back(std::move(rec));
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

ImapResult<std::vector<std::uint32_t>> parse_expunge_reply(std::string_view reply, UnsolicitedQueue& queue) {
  StringArena arena;
  std::vector<std::uint32_t> out;
  auto done = for_each_response(reply, arena, [&](Response& r, std::string_view raw) -> std::optional<ImapLibError> {
    if (auto* x = std::get_if<Expunge>(&r)) {
      out.push_back(x->message);
      return std::nullopt;
    }
    if (passed_over_in_other_reply(r, queue)) return std::nullopt;
    return unexpected(raw);
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

ImapResult<std::set<std::uint32_t>> parse_search_ids(std::string_view reply, UnsolicitedQueue& queue) {
  StringArena arena;
  std::set<std::uint32_t> out;
  auto done = for_each_response(reply, arena, [&](Response& r, std::string_view raw) -> std::optional<ImapLibError> {
    if (auto* s = std::get_if<Search>(&r)) {
      out.insert(s->ids.begin(), s->ids.end());
      return std::nullopt;
    }
    if (passed_over_in_other_reply(r, queue)) return std::nullopt;
    return unexpected(raw);
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

ImapResult<MailboxState> parse_select_state(std::string_view reply, UnsolicitedQueue& queue) {
  if (reply.empty()) return std::unexpected(invalid(reply));
  StringArena arena;
  MailboxState st;
  auto done = for_each_response(reply, arena, [&](Response& r, std::string_view raw) -> std::optional<ImapLibError> {
    using K = UnsolicitedResponse::Kind;
    if (auto* u = std::get_if<Untagged>(&r)) {
      // NO, BAD and BYE here are warnings of the server; the tagged completion decides.
      if (u->status.status != StatusKind::Ok || !u->status.code) return std::nullopt;
      const ResponseCode& c = *u->status.code;
      switch (c.kind) {
        case CodeKind::UidValidity: st.uid_validity = c.number; break;
        case CodeKind::UidNext: st.uid_next = c.number; break;
        case CodeKind::Unseen: st.unseen = c.number; break;
        case CodeKind::HighestModSeq: st.highest_modseq = c.modseq; break;
        case CodeKind::NoModSeq: st.highest_modseq.reset(); break;
        case CodeKind::PermanentFlags: {
          auto mapped = map_flag_names(c.atoms);
          st.permanent_flags.insert(st.permanent_flags.end(), mapped.begin(), mapped.end());
          break;
        }
        default: break;
      }
      return std::nullopt;
    }
    if (auto* e = std::get_if<Exists>(&r)) {
      st.exists = e->count;
      return std::nullopt;
    }
    if (auto* rc = std::get_if<Recent>(&r)) {
      st.recent = rc->count;
      return std::nullopt;
    }
    if (auto* f = std::get_if<Flags>(&r)) {
      auto mapped = map_flag_names(f->flags);
      st.flags.insert(st.flags.end(), mapped.begin(), mapped.end());
      return std::nullopt;
    }
    if (auto* s = std::get_if<MailboxStatus>(&r)) {
      queue.push_back({K::Status, std::string(s->mailbox), s->attributes, 0});
      return std::nullopt;
    }
    if (std::holds_alternative<Expunge>(r) || std::holds_alternative<Vanished>(r)) {
      forward_unsolicited(r, queue);
      return std::nullopt;
    }
    // A FETCH here is a flag change of the moment, of no use to a SELECT.
    if (std::holds_alternative<ListItem>(r) || std::holds_alternative<Fetch>(r) || is_unknown_data(r) ||
        is_unasked_news(r))
      return std::nullopt;
    return unexpected(raw);
  });
  if (!done) return std::unexpected(done.error());
  return st;
}

ImapResult<std::vector<ListEntry>> parse_list_entries(std::string_view reply, UnsolicitedQueue& queue) {
  StringArena arena;
  std::vector<ListEntry> out;
  auto done = for_each_response(reply, arena, [&](Response& r, std::string_view raw) -> std::optional<ImapLibError> {
    if (auto* l = std::get_if<ListItem>(&r)) {
      ListEntry e;
      for (std::string_view a : l->attributes) e.attributes.push_back(name_attribute(a));
      if (l->delimiter) e.delimiter = std::string(*l->delimiter);
      e.name = std::string(l->mailbox);
      out.push_back(std::move(e));
      return std::nullopt;
    }
    if (passed_over_in_other_reply(r, queue)) return std::nullopt;
    return unexpected(raw);
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

}  // namespace tarvion::imap
