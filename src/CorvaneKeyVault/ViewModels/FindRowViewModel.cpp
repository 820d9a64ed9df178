/*
 * Builds one search hit. Its three commands forward the row to its FindViewModel to open it, copy
 * its value or show its history, and the row labels its vault's region.
 */
#include "FindRowViewModel.h"

#include "FindViewModel.h"

#include <Corvane.Desktop/Regions/RegionNames.h>

namespace CorvaneKeyVault::ViewModels {

using Corvane::Desktop::ViewModels::AsyncRelayCommand;
using Corvane::Desktop::ViewModels::RelayCommand;

namespace {

// Gives the copy lambda a task to return when the owner is gone, because both branches of its
// conditional must be tasks.
QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

FindRowViewModel::FindRowViewModel(FindViewModel *owner, QString secretName, Corvane::Vault::VaultInfo vault,
                                   QObject *parent)
    : ViewModelBase(parent)
    , m_owner(owner)
    , m_secretName(std::move(secretName))
    , m_vault(std::move(vault))
    , m_openCommand(new RelayCommand(
          [this] {
              if (m_owner)
                  m_owner->open(this);
          },
          {}, QStringLiteral("Opening the secret in the editor"), this))
    , m_copyValueCommand(new AsyncRelayCommand(
          [this] { return m_owner ? m_owner->copyValueAsync(this) : nothing(); },
          {}, QStringLiteral("Copying the secret's value"), this))
    , m_showHistoryCommand(new RelayCommand(
          [this] {
              if (m_owner)
                  m_owner->showHistory(this);
          },
          {}, QStringLiteral("Opening the secret's history"), this))
{
}

FindRowViewModel::~FindRowViewModel() = default;

QString FindRowViewModel::region() const
{
    return Corvane::Desktop::Regions::RegionNames::label(m_vault.location);
}

} // namespace CorvaneKeyVault::ViewModels
