#include "atlas/texture_list.h"

namespace Quenvaro {

namespace {

bool IsPageChange(int type) {
    return type == kChangeCreatePage || type == kChangeLoadFrame || type == kChangeClearRectangle;
}

}  // namespace

CTextureList::QueuedChange CTextureList::MakeQueuedChange(const KYREL_CHANGE_ATLAS& change,
                                                          const KYREL_TEXTURE* source) {
    QueuedChange queued{change, nullptr, source};
    if (change.file_name != nullptr || change.path != nullptr || change.data != nullptr) {
        // The picture list a name or a load's bytes come from may be closed before the host gets here.
        auto bytes = std::make_shared<ChangeBytes>();
        if (change.file_name != nullptr) {
            bytes->file_name = change.file_name;
        }
        if (change.path != nullptr) {
            bytes->path = change.path;
        }
        if (change.data != nullptr) {
            bytes->data.assign(change.data, change.data + change.data_length);
        }
        queued.record.file_name = change.file_name != nullptr ? bytes->file_name.c_str() : nullptr;
        queued.record.path = change.path != nullptr ? bytes->path.c_str() : nullptr;
        queued.record.data = change.data != nullptr ? bytes->data.data() : nullptr;
        queued.bytes = std::move(bytes);
    }
    return queued;
}

void CTextureList::ReplaceChange(int position, const KYREL_CHANGE_ATLAS& change, const KYREL_TEXTURE* source) {
    if (position >= 0 && position < GetChangeCount()) {
        queue_[static_cast<size_t>(position)] = MakeQueuedChange(change, source);
    }
}

void CTextureList::AddChange(const KYREL_CHANGE_ATLAS& change, const KYREL_TEXTURE* source) {
    QueuedChange queued = MakeQueuedChange(change, source);
    if (change.type != kChangeDeletePage) {
        queue_.push_back(std::move(queued));
        return;
    }

    // A delete shifts every later page down by one. The host replays the queue in order, so the unread changes
    // after the last delete are rewritten to the positions the pages will have, and those of the deleted page
    // go. Changes the host has read are history and stay as they were.
    const int page = change.index;
    const int first_unread = read_position_;
    int insert_at = first_unread;
    int scan_from = first_unread;
    bool never_announced = false;
    for (int i = static_cast<int>(queue_.size()) - 1; i >= first_unread; --i) {
        const KYREL_CHANGE_ATLAS& earlier = queue_[static_cast<size_t>(i)].record;
        if (earlier.type == kChangeDeletePage) {
            insert_at = scan_from = i + 1;
            break;
        }
        if (earlier.type == kChangeCreatePage && earlier.index == page) {
            scan_from = i;
            never_announced = true;
            break;
        }
    }
    for (size_t i = static_cast<size_t>(scan_from); i < queue_.size();) {
        KYREL_CHANGE_ATLAS& later = queue_[i].record;
        if (IsPageChange(later.type) && later.index == page) {
            queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (IsPageChange(later.type) && later.index > page) {
            --later.index;
        }
        ++i;
    }
    // A page the host never heard of needs no delete either.
    if (!never_announced) {
        queue_.insert(queue_.begin() + insert_at, std::move(queued));
    }
}

void CTextureList::DeleteChange(int position) {
    if (position < 0 || position >= GetChangeCount()) {
        return;
    }
    queue_.erase(queue_.begin() + position);
    if (position < read_position_) {
        --read_position_;
    }
}

int CTextureList::GetNextAtlasChange(KYREL_CHANGE_ATLAS* out) {
    if (out == nullptr) {
        return -2;
    }
    if (read_position_ < GetChangeCount()) {
        *out = queue_[static_cast<size_t>(read_position_)].record;
        ++read_position_;
        return -1;
    }
    ResetChange();
    return -2;
}

void CTextureList::ResetChange() {
    queue_.clear();
    queue_.shrink_to_fit();
    read_position_ = 0;
}

const KYREL_CHANGE_ATLAS* CTextureList::GetChange(int position) const {
    if (position < 0 || position >= GetChangeCount()) {
        return nullptr;
    }
    return &queue_[static_cast<size_t>(position)].record;
}

}  // namespace Quenvaro
