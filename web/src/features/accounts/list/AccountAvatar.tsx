import { Briefcase, Building2, Factory, Handshake, Landmark, Package, Receipt, ShoppingBag, User, Users } from 'lucide-react';
import type { ComponentType } from 'react';
import type { Account } from '../../../domain/records';
import { IS_ONLINE } from '../../../edition';
import { Avatar, AvatarFallback, AvatarImage } from '../../../ui/avatar';
import { useGetPublicNameQuery } from '../../company';

const TYPE_ICON: Record<string, ComponentType<{ 'aria-hidden'?: boolean; size?: number }>> = {
  CUSTOMER: User,
  WORKSHOP: Factory,
  PARTNER: Handshake,
  EMPLOYEE: Users,
  BANK: Landmark,
  CONSIGNMENT: Package,
  BAG: ShoppingBag,
  EXPENSE: Receipt,
  BRANCH: Building2,
  HEADQUARTERS: Building2,
};

export function AccountTypeIcon({ type, size = 16 }: { type: string; size?: number }) {
  const Icon = TYPE_ICON[type] ?? Briefcase;
  return <Icon aria-hidden size={size} />;
}

/** Two initials of a name, in Turkish capitals. */
export function initialsOf(name: string): string {
  const words = name.trim().split(/\s+/u).filter(Boolean);
  const letters = words.length > 1 ? [words[0]![0], words[words.length - 1]![0]] : [...(words[0] ?? '')].slice(0, 2);
  return letters.join('').toLocaleUpperCase('tr');
}

/** Customers show the company avatar (the linked company's public face online); others their type's icon. */
export function AccountAvatar({ account, size = 40 }: { account: Account; size?: number }) {
  const linked = IS_ONLINE && account.type === 'CUSTOMER' ? account.linked_partner_company_id : null;
  const { data: publicName } = useGetPublicNameQuery(linked ?? '', { skip: !linked });
  const tier = account.tier ?? null;
  return (
    <span className="bv-acc-avatar-wrap" style={{ width: size, height: size }}>
      {account.type === 'CUSTOMER' ? (
        <Avatar className="bv-acc-avatar">
          {publicName?.logo_url ? <AvatarImage src={publicName.logo_url} alt="" /> : null}
          <AvatarFallback>{initialsOf(publicName?.name ?? account.name)}</AvatarFallback>
        </Avatar>
      ) : (
        <span className="bv-acc-avatar bv-acc-avatar-icon">
          <AccountTypeIcon type={account.type} size={Math.round(size / 2)} />
        </span>
      )}
      {tier ? <span data-slot="tier-badge" data-tier={tier} className={`bv-acc-tier bv-acc-tier-${tier}`} /> : null}
    </span>
  );
}
