import { useId } from 'react';

export interface WordmarkProps {
  /** Width in pixels; the height follows. */
  width?: number;
  className?: string;
}

/** The product word in the gold gradient of the brand. */
export function Wordmark({ width = 260, className }: WordmarkProps) {
  const gradient = `bv-wordmark-${useId().replace(/[^a-zA-Z0-9_-]/g, '')}`;
  return (
    <svg
      data-slot="wordmark"
      className={['bv-wordmark', className].filter(Boolean).join(' ')}
      xmlns="http://www.w3.org/2000/svg"
      viewBox="0 0 520 112"
      width={width}
      height={(width * 112) / 520}
      role="img"
      aria-label="Brenvika"
    >
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0%" stopColor="#FFF2B4" />
          <stop offset="48%" stopColor="#D4A437" />
          <stop offset="100%" stopColor="#A77A1C" />
        </linearGradient>
      </defs>
      <text
        x="260"
        y="82"
        textAnchor="middle"
        fontFamily="'Geist Variable', system-ui, sans-serif"
        fontSize="96"
        fontWeight="600"
        letterSpacing="2"
        fill={`url(#${gradient})`}
      >
        Brenvika
      </text>
    </svg>
  );
}
