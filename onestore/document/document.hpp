// The typed document: every stored object of a revision decoded into a DocumentObject holding one of
// the 34 object kinds, whole revisions and documents decoded with their cross-object checks, a section's
// page list, rich text with its inherited formatting, and the JSON form of the kinds. This header gathers
// the parts:
//   kinds.hpp      the object kinds, the records beside them and decode_kind
//   objects.hpp    a revision's decoded objects by identity
//   readers.hpp    the property readers the kind readers share
//   content.hpp    the readers of the content kinds
//   strings.hpp    the text encodings of document properties
//   payloads.hpp   where embedded files' bytes come from
//   decode.hpp     revisions, documents, protected documents and section pages
//   rich_text.hpp  styled runs and format merges
//   json.hpp       the JSON value form
//
// Decoding is strict: each property a reader uses must have the shape it expects (a Boolean, bytes of an
// exact length, references from a given stream, property sets); the first that does not fails the whole
// object. Properties no reader takes are kept, with their references resolved, in the object's `extra`
// lists, one per property set.
#pragma once

#include "onestore/document/content.hpp"
#include "onestore/document/decode.hpp"
#include "onestore/document/json.hpp"
#include "onestore/document/kinds.hpp"
#include "onestore/document/objects.hpp"
#include "onestore/document/payloads.hpp"
#include "onestore/document/readers.hpp"
#include "onestore/document/rich_text.hpp"
#include "onestore/document/strings.hpp"
