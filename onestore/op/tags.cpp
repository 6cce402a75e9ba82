#include "onestore/op/tags.hpp"

namespace onestore {

OpResult apply_media(const PageOpContext&, const page_op::Media&) {
  return refuse("Recording links cannot be changed on a stored page yet");
}

OpResult apply_list(const PageOpContext&, const page_op::List&) {
  return refuse("Lists cannot be changed on a stored page yet");
}

OpResult apply_tags(const PageOpContext&, const page_op::Tags&) {
  return refuse("Note tags cannot be changed on a stored page yet");
}

}  // namespace onestore
